// Square-wave tones through SDL2 audio. The audio device is opened on a
// thread of its own, so that a slow sound server never delays the screen;
// until it is open, and when none can be opened, tones are silent.
#pragma once

#include <memory>

namespace quox::platform {

class Sound {
 public:
  // Starts opening the audio device in the background.
  Sound();
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  // Sound `frequency` Hz for `seconds`, cutting short a tone still sounding.
  // Returns at once. A tone asked for before the device is open sounds for
  // what is left of its time once it opens.
  void tone(int frequency, double seconds);

  // Wait until the device is open or has failed to open; true when open.
  bool waitReady(double timeoutSeconds);

  // Samples per second of the open device (0 while none is open).
  int sampleRate() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quox::platform
