// Cold start: from starting the process `quenwick` to the first paint of the home page (the
// program reports it on its standard output when started with "-exitAfterFirstPaint 1", then
// quits through its guarded quit). Each run has a fresh home, so nothing is warm but the disk
// cache. The target is under 400 ms.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_ColdStartToFirstPaintOfHome(benchmark::State &state) {
    int argc = 1;
    char name[] = "ColdStartBench";
    char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    for (auto _ : state) {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
        env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
        env.insert("XDG_CACHE_HOME", home.filePath(".cache"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("XCTestConfigurationFilePath");
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer timer;
        timer.start();
        program.start(QStringLiteral(QW_PROGRAM), {"-pane", "home", "-exitAfterFirstPaint", "1"});
        bool painted = false;
        while (!painted && program.waitForReadyRead(10000))
            painted = program.readAllStandardOutput().contains("first paint");
        const double seconds = timer.nsecsElapsed() / 1e9;
        program.waitForFinished(10000);
        if (!painted) {
            state.SkipWithError("the program did not report its first paint");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_ColdStartToFirstPaintOfHome)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace
