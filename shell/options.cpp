// parseCommandLine: options in the GNU style (--name VALUE or --name=VALUE).
#include "shell/options.h"

#include <cstring>
#include <string_view>

namespace quox {

Options commandLine;

std::string usageText() {
  return "Usage: quox [--data FILE] [--window [--font FILE] [--scale N]] [--mono]\n"
         "       quox --help | --version\n"
         "\n"
         "A full-screen reader of walk-through texts for adventure games.\n"
         "\n"
         "  --data FILE   read the texts from FILE and nowhere else\n"
         "  --window      show the screen in a window of its own (VGA text mode)\n"
         "  --font FILE   the window's 8x16 PSF console font\n"
         "                (default: /usr/share/consolefonts/default8x16.psf.gz)\n"
         "  --scale N     the window's pixel size, 1 to 8 (default: the largest that fits)\n"
         "  --mono        the monochrome scheme (as NO_COLOR does)\n"
         "  --help        this text\n"
         "  --version     the program's version\n"
         "\n"
         "Without --data the first QUOX.OVL found is read: in the current directory,\n"
         "in $XDG_DATA_HOME/quox (~/.local/share/quox), in quox/ under each directory of\n"
         "$XDG_DATA_DIRS (/usr/local/share:/usr/share), and in ../share/quox relative\n"
         "to the program's own directory.\n"
         "\n"
         "See the manual page quox(1) for the keys, the files and the exit statuses.\n";
}

namespace {

ParsedCommandLine usageError(const std::string& what) {
  ParsedCommandLine result;
  result.run = false;
  result.exitStatus = 2;
  result.output = "quox: " + what + "\n" + usageText();
  return result;
}

}  // namespace

ParsedCommandLine parseCommandLine(int argc, const char* const* argv) {
  ParsedCommandLine result;
  Options& o = result.options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      result.run = false;
      result.output = usageText();
      return result;
    }
    if (arg == "--version") {
      result.run = false;
      result.output = "quox " QUOX_VERSION "\n";
      return result;
    }
    if (arg == "--window") {
      o.window = true;
      continue;
    }
    if (arg == "--mono") {
      o.mono = true;
      continue;
    }
    // Options that take a value, as --name VALUE or --name=VALUE.
    std::string_view name = arg.substr(0, arg.find('='));
    if (name == "--data" || name == "--font" || name == "--scale") {
      std::string value;
      if (name.size() < arg.size()) {
        value = std::string(arg.substr(name.size() + 1));
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        return usageError("option " + std::string(name) + " needs an argument");
      }
      if (value.empty()) return usageError("option " + std::string(name) + " needs an argument");
      if (name == "--data") o.dataFile = value;
      if (name == "--font") o.font = value;
      if (name == "--scale") {
        if (value.size() != 1 || value[0] < '1' || value[0] > '8')
          return usageError("--scale takes a whole number from 1 to 8, not '" + value + "'");
        o.scale = value[0] - '0';
      }
      continue;
    }
    if (arg.starts_with("-") && arg != "-") return usageError("unknown option '" + std::string(arg) + "'");
    return usageError("unexpected argument '" + std::string(arg) + "'");
  }
  return result;
}

}  // namespace quox
