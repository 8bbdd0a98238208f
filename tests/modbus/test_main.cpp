// SPDX-License-Identifier: GPL-3.0-or-later
// GoogleTest entry for the Modbus tests: a QCoreApplication for the serial
// port facility, and any Qt warning (a QSocketNotifier complaint, say) fails
// the test that caused it.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <string>

namespace {

void failOnWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    ADD_FAILURE() << "Qt warning: " << message.toStdString();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(failOnWarning);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
