#pragma once
// The survey feed the kit's tests serve, read from data/feed.json.

#include <QByteArray>
#include <QFile>

#include <gtest/gtest.h>

inline QByteArray fixtureFeed() {
    QFile file(qEnvironmentVariable("QW_SOURCE_DIR") + "/tests/src/HQXFeedbackKit/data/feed.json");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}
