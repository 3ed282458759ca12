#pragma once
// The boat's five worker threads, at the lowest priority: track recording, the ship's log
// and dead reckoning once a second while their gates are open, the arrival watch once a
// second while a mark is active, and the alarm thread that waits for the alarm signals.
// Each loop body is one of the boat's single-pass functions (CNavVesselBase::TrackRecordingStep,
// WriteLogLine, ArrivalWatch, AlarmStep, DeadReckoningStep), which tests call directly.
//
// Every wait of a thread ends on a stop: gates, signals and sleeps take the stop token, the
// boxes a worker waits on are answered and the sound it waits on is stopped, so Stop
// returns whatever the threads were doing.
#include <array>
#include <atomic>
#include <chrono>
#include <thread>

class CNavVesselBase;

class CVesselThreads {
public:
    explicit CVesselThreads(CNavVesselBase& boat) : m_boat(boat) {}
    ~CVesselThreads() { Stop(); }
    CVesselThreads(const CVesselThreads&) = delete;
    CVesselThreads& operator=(const CVesselThreads&) = delete;

    // Creates the threads in the order track, log, arrival, alarm, dead reckoning (once;
    // a failure to create one is fatal). GUI thread.
    void Start();
    // Requests every thread to stop, answers waiting boxes, stops the sound, joins. GUI
    // thread, never with the model lock held.
    void Stop();
    bool Running() const { return m_running.load(); }
    // From the start of Stop on: no new sound is waited for.
    bool Stopping() const { return m_stopping.load(); }

    // The pause between two passes of the looping threads (1 s).
    static constexpr std::chrono::milliseconds kPassInterval{1000};

private:
    void TrackLoop(std::stop_token stop);
    void LogLoop(std::stop_token stop);
    void ArrivalLoop(std::stop_token stop);
    void AlarmLoop(std::stop_token stop);
    void DeadReckoningLoop(std::stop_token stop);

    CNavVesselBase& m_boat;
    std::array<std::jthread, 5> m_threads; // track, log, arrival, alarm, dead reckoning
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
};

// Lowers the calling thread to the lowest scheduling priority the system allows; a refusal
// changes nothing (best effort).
void LowerThreadPriority();
