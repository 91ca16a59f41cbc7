#include "platform/errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace quox {

namespace {
const char* currentModule = "QUOX";
}

ModuleScope::ModuleScope(const char* name) : previous_(currentModule) { currentModule = name; }
ModuleScope::~ModuleScope() { currentModule = previous_; }

RuntimeError::RuntimeError(int number, int line)
    : std::runtime_error(errorText(number)),
      number_(number),
      line_(line),
      module_(currentModule) {}

RuntimeError& RuntimeError::about(std::string subject, std::string cause) {
  subject_ = std::move(subject);
  cause_ = std::move(cause);
  return *this;
}

std::string errorText(int number) {
  switch (number) {
    case 5: return "Unzulässiger Funktionsaufruf";
    case 24: return "Laufzeitfehler am Gerät";
    case 25: return "Gerätefehler";
    case 27: return "Papier zu Ende";
    case 52: return "Falscher Dateiname oder Dateinummer";
    case 53: return "Datei nicht gefunden";
    case 54: return "Falscher Dateimodus";
    case 55: return "Datei bereits geöffnet";
    case 57: return "Geräte-E/A-Fehler";
    case 61: return "Diskette/Festplatte voll";
    case 64: return "Unzulässiger Dateiname";
    case 67: return "Zu viele Dateien";
    case 68: return "Gerät nicht verfügbar";
    case 70: return "Zugriff nicht gestattet";
    case 71: return "Diskette nicht bereit";
    case 72: return "Datenträgerfehler";
    case 75: return "Pfad-/Datei-Zugriffsfehler";
    case 76: return "Pfad nicht gefunden";
    default: return "Nicht druckbarer Fehler";
  }
}

int errnoToRuntimeError(int err) {
  switch (err) {
    case ENOENT: return 53;
    case ENOTDIR: return 76;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
    case ELOOP:  // a link planted where a file of ours belongs
      return 70;
    case EISDIR: return 75;
    case ENAMETOOLONG:
    case EINVAL:
      return 64;
    case EMFILE:
    case ENFILE:
      return 67;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 61;
    case ENXIO:
    case ENODEV:
      return 68;
    case ENOMEDIUM: return 71;
    case EMEDIUMTYPE: return 72;
    default: return 57;
  }
}

int printerErrnoToRuntimeError(int err) {
  switch (err) {
    case ENXIO:
    case ENODEV:
    case ENOENT:
    case EACCES:
    case EPERM:
      return 68;
    case ETIMEDOUT:
    case EBUSY:
    case EAGAIN:
      return 24;
    case EIO: return 25;
    default: return 57;
  }
}

std::string fatalReport(const RuntimeError& error) {
  std::string module = error.module();
  module.resize(8, ' ');
  // The address is our own: a segment per module and the source line as offset.
  unsigned segment = module.starts_with("MAKEWIND") ? 0x1F3Au
                     : module.starts_with("NEWSCRN") ? 0x1F6Cu
                                                     : 0x1B20u;
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", segment,
                static_cast<unsigned>(error.line()) & 0xFFFFu);
  std::string report = "\r\n";
  report.append(errorText(error.number()));
  report.append(" in Zeile ").append(std::to_string(error.line()));
  report.append(" von Modul ").append(module);
  report.append(" an Adresse ").append(address).append("\r\n");
  return report;
}

std::string systemMessage(int err) {
  // strerrordesc_np is the untranslated text, whatever the locale.
  const char* text = strerrordesc_np(err);
  return text != nullptr ? text : "Unknown error " + std::to_string(err);
}

void throwFileError(int err, int line) {
  throw RuntimeError(errnoToRuntimeError(err), line);
}

void throwFileError(int err, const std::string& subject, int line) {
  throw RuntimeError(errnoToRuntimeError(err), line).about(subject, systemMessage(err));
}

}  // namespace quox
