/*
 * Plays a silent PulseAudio source into the desktop microphone and checks what reaches the
 * callback: the sample rate, the value range, and that nothing more comes after stop. NullSource
 * loads the source and makes it the default input before the microphone is created, and unloads it
 * when the test ends. Meanwhile runFor keeps Qt events flowing, and the test is skipped when no
 * source could be loaded.
 */
#include "Platform/Speech/Microphone.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include "support/AudioTestHelpers.h"
#include "support/EventLoop.h"

namespace platform {
namespace {

void runFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

// A silent PulseAudio source of the test's own, made the default input (the server's monitor
// sources are not offered as microphones). Empty module id when no server answers.
class NullSource {
public:
    NullSource() {
        const QString name = QStringLiteral("qw_mic_%1").arg(QCoreApplication::applicationPid());
        QElapsedTimer clock;
        clock.start();
        // A failed load is tried again after 100 ms until about three seconds have passed, so a
        // server that is slow to answer does not skip the test.
        while (module_.isEmpty() && clock.elapsed() < 3000) {
            QProcess pactl;
            pactl.start("pactl", {"load-module", "module-null-source", "source_name=" + name});
            if (pactl.waitForFinished(3000) && pactl.exitCode() == 0)
                module_ = pactl.readAllStandardOutput().trimmed();
            else
                QThread::msleep(100);
        }
        if (!module_.isEmpty())
            QProcess::execute("pactl", {"set-default-source", name});
    }
    ~NullSource() {
        if (!module_.isEmpty())
            QProcess::execute("pactl", {"unload-module", QString::fromUtf8(module_)});
    }
    bool available() const { return !module_.isEmpty(); }

private:
    QByteArray module_;
};

TEST(DesktopMicrophone, DeliversSixteenKilohertzMonoUntilStoppedThenLetsGoOfTheServer) {
    testsupport::ensureCoreApp();
    NullSource source;
    if (!source.available())
        GTEST_SKIP() << "no PulseAudio server answers";
    // Counted before the microphone exists, as the figure that the count after stop must come back
    // to.
    const int connections = testsupport::soundServerConnections();
    auto microphone = qtMicrophone();
    ASSERT_TRUE(microphone->hasDevice());

    std::size_t received = 0;
    bool inRange = true;
    ASSERT_TRUE(microphone->start([&](std::span<const float> samples) {
        received += samples.size();
        for (float s : samples)
            inRange = inRange && s >= -1.0f && s <= 1.0f;
    }));
    runFor(300); // the stream settles
    // The rate leaves out samples from the settling time and divides by measured time, since
    // runFor may overrun its 1000 ms.
    const std::size_t settled = received;
    QElapsedTimer clock;
    clock.start();
    runFor(1000);
    const double seconds = double(clock.elapsed()) / 1000.0;
    const double rate = double(received - settled) / seconds;
    // 16000 give or take 30 percent: 11200 to 20800 samples a second. Interleaved stereo would
    // count about 32000 and fail.
    EXPECT_GT(rate, 16000 * 0.7);
    EXPECT_LT(rate, 16000 * 1.3);
    EXPECT_TRUE(inRange);

    microphone->stop();
    const std::size_t atStop = received;
    runFor(200);
    EXPECT_EQ(received, atStop) << "nothing arrives after stop";
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return testsupport::soundServerConnections() == connections;
    })) << "stop lets go of the sound server";
}

} // namespace
} // namespace platform
