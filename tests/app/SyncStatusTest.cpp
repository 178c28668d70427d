#include "app/AccountServer.h"
#include "app/CalendarSyncRunner.h"
#include "app/MenuBarSetting.h"
#include "app/MenuBarView.h"
#include "app/SettingsView.h"
#include "app/SyncStatusText.h"
#include "model/AppModel.h"
#include "support/ModelHarness.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace vorn {
namespace {

// What a status line says as the user reads it; a hidden one says nothing.
std::string shown(const QLabel* l)
{
    return l->isVisibleTo(l->window()) ? l->text().toStdString() : "";
}

TEST(SyncStatusTextTest, theStatusLinesSayWhenItLastSyncedAndWhyTheLastTryDidNot)
{
    const Schedule schedule(QTimeZone("Europe/Berlin"), QLocale(QStringLiteral("en_US")));
    const QDateTime now = test::at("Europe/Berlin", "2026-03-10 09:30:00");
    CalendarAccount anna;
    // Whatever the address carries, the user's name and password are no part of what is shown.
    anna.url = QUrl(QStringLiteral("https://anna:hunter2@dav.example.org/dav/"));
    anna.user = QStringLiteral("anna");
    const QString down = QStringLiteral("Can't reach it.");
    const auto ago = [&](qint64 secs) { return std::optional<QDateTime>(now.addSecs(-secs)); };

    struct Case {
        const char* what;
        CalendarSyncStatus status;
        const char *lastSynced, *failure, *line; // the line is the tray's
    };
    // clang-format off
    const Case cases[] = {
        {"never synced", {}, "Not synced yet.", "", "Not synced yet"},
        {"a clock behind", {ago(-5), {}, {}}, "Last synced just now.", "", "Synced just now"},
        {"2 minutes", {ago(125), {}, {}}, "Last synced 2 minutes ago.", "", "Synced 2 minutes ago"},
        {"failed after a success", {ago(3 * 3600), down, ago(70)}, "Last synced 3 hours ago.",
         "Didn't sync 1 minute ago: Can't reach it.", "Didn't sync: Can't reach it."},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SyncStatusWords w = syncStatusWords(anna, c.status, now, schedule);
        EXPECT_EQ(w.account.toStdString(), "https://dav.example.org/dav/ as anna");
        EXPECT_EQ(w.lastSynced.toStdString(), c.lastSynced);
        EXPECT_EQ(w.failure.toStdString(), c.failure);
        EXPECT_EQ(w.line.toStdString(), c.line);
    }
}

TEST(SyncStatusViewTest, preferencesAndTheTrayFollowASyncLiveAndAFailureIsALineNotADialog)
{
    test::AccountServer server;
    VORN_START_ACCOUNT_SERVER(server);
    test::ModelHarness h;
    h.manualTimers();
    std::unique_ptr<AppModel> model = h.start();
    CalendarSyncRunner runner(*model, h.launch);
    MenuBarSetting menuBar(model->settings());
    SettingsView prefs(*model, menuBar, true);
    MenuBarView tray(*model);
    prefs.setCalendarSync(runner);
    tray.setCalendarSync(runner);
    prefs.show();
    tray.popUp(QRect(400, 0, 20, 20));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&prefs));
    // Pictures of both, where VORN_SCREENSHOT_DIR says.
    const auto keep = [&, dir = qEnvironmentVariable("VORN_SCREENSHOT_DIR")](const char* when) {
        for (QWidget* w : std::initializer_list<QWidget*>{&prefs, &tray})
            EXPECT_TRUE(dir.isEmpty() ||
                        w->grab().save(QStringLiteral("%1/%2-%3.png").arg(dir, w->objectName(), when)));
    };
    EXPECT_TRUE(shown(prefs.syncAccountLine()).starts_with("Not set up yet."));
    EXPECT_EQ(shown(tray.syncStatusLine()), "") << "no account, no line";
    // An account, and more things than a glance: the first sync shows how far it is.
    CalendarAccount account;
    account.url = server.radicale->url();
    account.user = server.radicale->user();
    secrets::SecretStore keyring;
    ASSERT_TRUE(test::awaitSecret([&](auto done) {
                    keyring.writePassword(account.secretKey(), server.radicale->password(), done);
                }).ok());
    writeCalendarAccount(model->settings(), account);
    for (int i = 0; i < 60; ++i)
        model->add(QStringLiteral("Thing %1").arg(i), Source::today);
    runner.accountSetUp();
    EXPECT_EQ(shown(prefs.syncAccountLine()), server.radicale->url().toString().toStdString() + " as alice");
    std::optional<int> firstTotal;
    QObject::connect(&runner, &CalendarSyncRunner::progress, &prefs, [&](int done, int total) {
        if (done == 1) { // the views heard it before us
            firstTotal = total;
            EXPECT_TRUE(prefs.syncProgress()->isVisible() && tray.syncProgress()->isVisible());
            keep("first-sync");
        }
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(prefs.lastSyncedLine()).starts_with("Not"); }, 60'000));
    EXPECT_EQ(firstTotal, 60) << "one write per thing";
    EXPECT_FALSE(prefs.syncProgress()->isVisible() || tray.syncProgress()->isVisible()) << "gone once done";
    EXPECT_EQ(shown(prefs.lastSyncedLine()), "Last synced just now.");
    EXPECT_EQ(shown(tray.syncStatusLine()), "Synced just now");
    // The minute ticks over with the model's clock.
    h.clock->advance(125);
    ASSERT_TRUE(h.timers->fire(QStringLiteral("clock")));
    EXPECT_EQ(shown(prefs.lastSyncedLine()), "Last synced 2 minutes ago.");
    EXPECT_EQ(shown(tray.syncStatusLine()), "Synced 2 minutes ago");
    // The server goes away: Sync Now says so in a line, the last sync still stands, and no dialog opens.
    server.radicale.reset();
    prefs.syncNowButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return prefs.syncNowButton()->isEnabled(); }, 30'000));
    keep("failed");
    EXPECT_EQ(shown(prefs.syncFailureLine()), "Didn't sync just now: Can't reach 127.0.0.1 right now.");
    EXPECT_EQ(shown(prefs.lastSyncedLine()), "Last synced 2 minutes ago.");
    EXPECT_EQ(shown(tray.syncStatusLine()), "Didn't sync: Can't reach 127.0.0.1 right now.") << "whole";
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && qobject_cast<QDialog*>(w)) << w->objectName().toStdString();
}

} // namespace
} // namespace vorn
