// The baseline of the cold-start benchmark: a Qt Widgets program with one label, which reports
// its first paint as the program does ("first paint cpu=<s> rss=<kB> faults=<n>") and quits.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWindow>

#include <cstdio>

#include <sys/resource.h>

namespace {

// As the program measures it: VmHWM, since ru_maxrss starts from the spawning parent's peak.
long peakResidentKB() {
    long kb = 0;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %ld", &kb) == 1)
                break;
        std::fclose(status);
    }
    return kb;
}

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *window = qobject_cast<QWindow *>(watched);
        if (!done_ && window && window->isExposed() &&
            (event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest)) {
            done_ = true;
            QTimer::singleShot(0, [] {
                rusage usage{};
                getrusage(RUSAGE_SELF, &usage);
                const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
                std::printf("first paint cpu=%.4f rss=%ld faults=%ld\n", cpu, peakResidentKB(),
                            usage.ru_minflt + usage.ru_majflt);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool done_ = false;
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Quenwick Grove"));
    label.resize(960, 640);
    FirstPaint watch;
    label.show();
    label.windowHandle()->installEventFilter(&watch);
    return QApplication::exec();
}
