#include "platform/services/Sound.h"

#include "platform/core/FileSystem.h"

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>

#include <QAudioDevice>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMediaDevices>
#include <QMetaObject>
#include <QPointer>
#include <QSoundEffect>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace pf {

namespace {

class SilentSoundService final : public SoundService {
public:
    void Play(const std::string&, SoundMode, std::chrono::milliseconds) override {}
    void Stop() override {}
};

std::mutex g_serviceMutex; // guards g_service only; never held while a sound plays
std::shared_ptr<SoundService> g_service;

bool OnApplicationThread(QCoreApplication* app)
{
    return QThread::currentThread() == app->thread();
}

// Every request carries a number; a later Play or a Stop takes a new one, so that what an
// older request still does on the GUI thread (a finished signal, a late start) is ignored.
class QtSoundService final : public SoundService, public std::enable_shared_from_this<QtSoundService> {
public:
    explicit QtSoundService(bool skipWithoutDevice) : m_skipWithoutDevice(skipWithoutDevice) {}

    void Play(const std::string& path, SoundMode mode, std::chrono::milliseconds timeout) override
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        std::uint64_t request;
        {
            std::scoped_lock lock(m_mutex);
            request = ++m_request;
            m_done = false;
        }
        auto self = shared_from_this();
        auto start = [self, path, mode, request] { self->StartOnGuiThread(path, mode, request); };
        if (OnApplicationThread(app)) {
            start();
            if (mode == SoundMode::Once)
                WaitOnGuiThread(request, timeout);
            return;
        }
        QMetaObject::invokeMethod(app, std::move(start), Qt::QueuedConnection);
        if (mode != SoundMode::Once)
            return;
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, timeout, [&] { return m_done || m_request != request; });
    }

    void Stop() override
    {
        {
            std::scoped_lock lock(m_mutex);
            ++m_request;
            m_done = true;
        }
        m_changed.notify_all();
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        auto self = shared_from_this();
        auto stop = [self] { self->DropEffect(); };
        if (OnApplicationThread(app))
            stop();
        else
            QMetaObject::invokeMethod(app, std::move(stop), Qt::QueuedConnection);
    }

private:
    // GUI thread.
    void StartOnGuiThread(const std::string& path, SoundMode mode, std::uint64_t request)
    {
        if (!Current(request))
            return; // stopped or replaced before it could start
        DropEffect();
        if (m_skipWithoutDevice && QMediaDevices::defaultAudioOutput().isNull()) {
            Finish(request); // nothing can sound: no wait
            return;
        }
        auto* effect = new QSoundEffect(QCoreApplication::instance());
        m_effect = effect;
        std::weak_ptr<QtSoundService> weak = weak_from_this();
        auto finish = [weak, request] {
            if (auto self = weak.lock())
                self->Finish(request);
        };
        QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect, finish] {
            if (effect->status() == QSoundEffect::Error)
                finish();
        });
        QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect, finish] {
            if (!effect->isPlaying())
                finish();
        });
        effect->setLoopCount(mode == SoundMode::Loop ? QSoundEffect::Infinite : 1);
        effect->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
        if (effect->status() == QSoundEffect::Error) {
            finish();
            return;
        }
        effect->play(); // plays once the file is loaded
    }

    void DropEffect()
    {
        if (m_effect) {
            QSoundEffect* effect = m_effect;
            m_effect = nullptr;
            QObject::disconnect(effect, nullptr, nullptr, nullptr);
            effect->stop();
            effect->deleteLater();
        }
    }

    void WaitOnGuiThread(std::uint64_t request, std::chrono::milliseconds timeout)
    {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(int(std::min<std::int64_t>(timeout.count(), 1 << 30)));
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            std::scoped_lock lock(m_mutex);
            if (m_done || m_request != request)
                loop.quit();
        });
        poll.start(10);
        loop.exec();
    }

    bool Current(std::uint64_t request)
    {
        std::scoped_lock lock(m_mutex);
        return m_request == request;
    }

    void Finish(std::uint64_t request)
    {
        {
            std::scoped_lock lock(m_mutex);
            if (m_request != request)
                return;
            m_done = true;
        }
        m_changed.notify_all();
    }

    const bool m_skipWithoutDevice;
    std::mutex m_mutex; // guards m_request and m_done
    std::condition_variable m_changed;
    std::uint64_t m_request = 0;
    bool m_done = true;
    QPointer<QSoundEffect> m_effect; // GUI thread only
};

std::uint32_t Le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

} // namespace

std::shared_ptr<SoundService> SetSoundService(std::shared_ptr<SoundService> service)
{
    std::scoped_lock lock(g_serviceMutex);
    std::swap(g_service, service);
    return service;
}

std::shared_ptr<SoundService> CurrentSoundService()
{
    {
        std::scoped_lock lock(g_serviceMutex);
        if (g_service)
            return g_service;
    }
    static const auto silent = std::make_shared<SilentSoundService>();
    return silent;
}

std::shared_ptr<SoundService> MakeQtSoundService(bool skipWithoutDevice)
{
    return std::make_shared<QtSoundService>(skipWithoutDevice);
}

std::optional<std::string> FindSoundFile(const std::string& directory, const std::string& name)
{
    if (directory.empty() || name.empty())
        return std::nullopt;
    std::optional<std::filesystem::path> found = FindFileNoCase(directory, name);
    if (!found)
        return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*found, ec))
        return std::nullopt;
    return found->string();
}

std::optional<std::chrono::milliseconds> WavDuration(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char header[12];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header) || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0)
        return std::nullopt;
    std::uint32_t bytesPerSecond = 0;
    // The chunks in order; "fmt " gives the rate, "data" the length. A chunk of odd length
    // is followed by a pad byte.
    for (int chunks = 0; chunks < 64; ++chunks) {
        unsigned char chunk[8];
        if (!in.read(reinterpret_cast<char*>(chunk), sizeof chunk))
            return std::nullopt;
        const std::uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < sizeof fmt || !in.read(reinterpret_cast<char*>(fmt), sizeof fmt))
                return std::nullopt;
            bytesPerSecond = Le32(fmt + 8);
            in.seekg(std::streamoff(size - sizeof fmt + (size & 1)), std::ios::cur);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (bytesPerSecond == 0)
                return std::nullopt;
            return std::chrono::milliseconds(std::uint64_t(size) * 1000 / bytesPerSecond);
        } else {
            in.seekg(std::streamoff(size + (size & 1)), std::ios::cur);
        }
        if (!in)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace pf
