// Sound: square-wave tones on an SDL2 audio device opened in the background.
#include "platform/sound.h"

#include <SDL.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace quox::platform {

namespace {
constexpr int kWantedRate = 44100;
constexpr std::int16_t kAmplitude = 6000;  // a modest level, like a speaker
using Clock = std::chrono::steady_clock;
}  // namespace

struct Sound::State {
  std::mutex mutex;
  std::condition_variable ready;
  std::thread opener;
  bool settled = false;  // the open attempt has finished
  SDL_AudioDeviceID device = 0;
  int rate = 0;

  // The tone sounding (guarded by mutex).
  double frequency = 0;
  std::int64_t samplesLeft = 0;
  double phase = 0;
  // A tone asked for before the device opened.
  Clock::time_point pendingEnd{};
  double pendingFrequency = 0;

  static void callback(void* user, Uint8* stream, int bytes) {
    auto* s = static_cast<State*>(user);
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    int n = bytes / 2;
    std::lock_guard lock(s->mutex);
    double step = s->rate ? s->frequency / s->rate : 0;
    for (int i = 0; i < n; ++i) {
      if (s->samplesLeft > 0) {
        out[i] = s->phase < 0.5 ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
        s->phase += step;
        if (s->phase >= 1) s->phase -= 1;
        --s->samplesLeft;
      } else {
        out[i] = 0;
        s->phase = 0;
      }
    }
  }

  void open() {
    // Signals belong to the main thread; SDL's audio thread inherits this mask.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_AudioDeviceID dev = 0;
    SDL_AudioSpec want{}, have{};
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      want.freq = kWantedRate;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = 512;
      want.callback = &State::callback;
      want.userdata = this;
      dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    {
      std::lock_guard lock(mutex);
      settled = true;
      device = dev;
      if (dev) {
        rate = have.freq;
        double left = std::chrono::duration<double>(pendingEnd - Clock::now()).count();
        if (left > 0) {
          frequency = pendingFrequency;
          samplesLeft = static_cast<std::int64_t>(left * rate);
        }
      }
    }
    if (dev) SDL_PauseAudioDevice(dev, 0);
    SDL_TLSCleanup();  // SDL's per-thread error text, never freed otherwise
    ready.notify_all();
  }
};

Sound::Sound() : state_(std::make_unique<State>()) {
  state_->opener = std::thread([s = state_.get()] { s->open(); });
}

Sound::~Sound() {
  if (state_->opener.joinable()) state_->opener.join();
  if (state_->device) SDL_CloseAudioDevice(state_->device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  SDL_Quit();  // also frees the hint set in open(); audio is our only SDL use
}

void Sound::tone(int frequency, double seconds) {
  std::lock_guard lock(state_->mutex);
  if (!state_->settled) {
    state_->pendingFrequency = frequency;
    state_->pendingEnd = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(seconds));
    return;
  }
  if (!state_->device) return;
  state_->frequency = frequency;
  state_->samplesLeft = static_cast<std::int64_t>(seconds * state_->rate + 0.5);
  state_->phase = 0;
}

bool Sound::waitReady(double timeoutSeconds) {
  std::unique_lock lock(state_->mutex);
  state_->ready.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                         [this] { return state_->settled; });
  return state_->device != 0;
}

int Sound::sampleRate() const {
  std::lock_guard lock(state_->mutex);
  return state_->rate;
}

}  // namespace quox::platform
