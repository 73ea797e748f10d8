// A coordinator in a temporary folder whose room service is the local stand-in, for the race
// screen and the projector.
#pragma once

#include "App/Coordinator/AppCoordinator.h"
#include "App/Compete/RoomModel.h"
#include "support/EventLoop.h"
#include "support/RoomServer.h"
#include "support/StudyHostFakes.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace competetest {

struct RoomScreenFixture : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults;
    testsupport::RoomServer server;
    std::shared_ptr<app::AppCoordinator> app;
    std::shared_ptr<testsupport::FakeSpeaker> speaker =
        std::make_shared<testsupport::FakeSpeaker>();

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.start());
        server.trustCertificate();
        defaults = std::make_unique<QSettings>(dir.filePath("defaults.ini"), QSettings::IniFormat);
        defaults->setValue("roomsURL", server.url().toString());
        QDir().mkpath(dir.filePath("data"));
        app::AppCoordinator::Options o;
        o.dir = dir.filePath("data");
        o.defaults = defaults.get();
        app = app::AppCoordinator::create(o);
        app->update([](apptypes::SaveData &s) { s.progress.nickname = "Lan Anh"; });
    }

    // The text of every keystroke frame the stand-in got from `pid`, in order.
    std::vector<std::string> keysFrom(const QString &pid) const {
        std::vector<std::string> out;
        for (const auto &f : server.frames()) {
            const auto j = nlohmann::json::parse(f.text.toStdString());
            if (f.pid == pid && j.value("t", "") == "k")
                out.push_back(j.value("c", ""));
        }
        return out;
    }
    int framesOfType(const std::string &t) const {
        int n = 0;
        for (const auto &f : server.frames())
            n += nlohmann::json::parse(f.text.toStdString()).value("t", "") == t;
        return n;
    }
    // Adds a playing player to the room's state.
    void addPlayer(const QString &code, const std::string &pid, const std::string &name,
                   std::int64_t score) {
        server.change(code, [&](kqcompete::RoomState &s) {
            kqcompete::RoomState::Player p;
            p.pid = pid;
            p.name = name;
            p.playing = true;
            p.online = true;
            p.score = score;
            s.players.push_back(p);
        });
    }
};

// What zbarimg reads from an image, enlarged as the projector draws it.
inline QString decodedQR(const QImage &qr, const QString &file) {
    qr.scaled(qr.width() * 6, qr.height() * 6, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .save(file);
    QProcess zbar;
    zbar.start("zbarimg", {"--quiet", "--raw", file});
    if (!zbar.waitForFinished(20000))
        return "zbarimg did not finish";
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

} // namespace competetest
