#pragma once
// The program's sounds: WAV files played once (the caller waits until the sound has ended)
// or in a loop (until stopped). One service serves the program; it is installed at start-up
// (the Qt service over QSoundEffect) and replaced by a fake in tests. Without one, nothing
// sounds and nothing waits.
//
// Every wait ends: a sound that cannot be played (a missing file, no audio device, a file
// that is no WAV) returns at once or, at the latest, when the caller's time-out passes; Stop
// ends a wait from any thread.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace pf {

enum class SoundMode { Once, Loop };

class SoundService {
public:
    virtual ~SoundService() = default;
    // Plays the file; a sound that is playing stops first. Once: returns when the sound has
    // ended, could not be played or was stopped, or after `timeout`. Loop: returns at once;
    // the sound repeats until Stop. Any thread.
    virtual void Play(const std::string& path, SoundMode mode, std::chrono::milliseconds timeout) = 0;
    // Stops the sound that plays and ends the wait of a Play. Any thread.
    virtual void Stop() = 0;
};

// Installs the service for every later sound and returns the one it replaces (null: none).
std::shared_ptr<SoundService> SetSoundService(std::shared_ptr<SoundService> service);
// The installed service, or a silent one. Any thread.
std::shared_ptr<SoundService> CurrentSoundService();

// The Qt service: each sound is a QSoundEffect made, played and deleted on the thread of the
// application object (the GUI thread), whatever thread asks. Without an application object
// it plays nothing; without an audio device it plays nothing and waits for nothing, unless
// skipWithoutDevice is false (tests: the effect is made and waited for all the same).
std::shared_ptr<SoundService> MakeQtSoundService(bool skipWithoutDevice = true);

// The file of that name in the directory, its letters compared without regard to case
// ("xte.wav" finds "XTE.WAV"); nothing when there is none.
std::optional<std::string> FindSoundFile(const std::string& directory, const std::string& name);

// The playing time of a PCM WAV file from its RIFF header (data bytes / bytes per second);
// nothing when the file cannot be read or is no WAV file.
std::optional<std::chrono::milliseconds> WavDuration(const std::string& path);

} // namespace pf
