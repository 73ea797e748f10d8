// A desktop without a portal or a sound server is a normal one: Qt's warnings about them become
// one debug line per service, and every other message passes unchanged.
#include "Platform/MissingServices.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Logged {
    QtMsgType type;
    QString category;
    QString message;
};
// A Qt message handler is a plain function and cannot capture, so it reaches the test's list
// through this pointer. While it is null, messages are dropped.
std::vector<Logged> *logged = nullptr;

void keep(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (logged)
        logged->push_back({type, QString::fromLatin1(context.category), message});
}

TEST(MissingServices, QtsWarningsAboutAMissingServiceBecomeOneDebugLine) {
    EXPECT_EQ(platform::missingServiceOf("PulseAudioService: pa_context_connect() failed"),
              QStringLiteral("sound server"));
    EXPECT_EQ(platform::missingServiceOf("QAudioSink: something else"), std::nullopt);

    std::vector<Logged> seen;
    logged = &seen;
    // Installed ahead of the filter, so that it receives what the filter passes on; put in
    // afterwards, it would take the filter's place and record the raw warnings.
    const QtMessageHandler before = qInstallMessageHandler(keep);
    platform::quietMissingServiceWarnings();
    platform::quietMissingServiceWarnings(); // a second call changes nothing
    QLoggingCategory::setFilterRules(QStringLiteral("quenwick.desktop.debug=true"));

    // Six messages about two services must leave two lines, one for each; the later rounds add
    // nothing.
    for (int i = 0; i < 3; ++i) {
        qWarning("PulseAudioService: pa_context_connect() failed");
        platform::serviceMissing(QStringLiteral("desktop portal"), QStringLiteral("no answer"));
    }
    qWarning("a warning of our own");

    // Everything is restored before the first ASSERT, which could return early and leave the
    // pointer on a list that no longer exists.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(before);
    logged = nullptr;

    // An equal count also keeps the index into the expected entries within range below.
    ASSERT_EQ(seen.size(), 3u);
    const struct {
        QtMsgType type;
        const char *category;
        const char *contains;
    } want[] = {{QtDebugMsg, "quenwick.desktop", "no sound server on this desktop"},
                {QtDebugMsg, "quenwick.desktop", "no desktop portal on this desktop: no answer"},
                {QtWarningMsg, "default", "a warning of our own"}};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(seen[i].message.toStdString());
        EXPECT_EQ(seen[i].type, want[i].type);
        EXPECT_EQ(seen[i].category, QString::fromLatin1(want[i].category));
        EXPECT_TRUE(seen[i].message.contains(QString::fromLatin1(want[i].contains)));
    }
}

} // namespace
