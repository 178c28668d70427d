#include "app/SyncStatusText.h"

#include "model/Schedule.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(SyncStatusTextTest, theStatusLinesSayWhenItLastSyncedAndWhyTheLastTryDidNot)
{
    const Schedule schedule(QTimeZone("Europe/Berlin"), QLocale(QStringLiteral("en_US")));
    const QDateTime now = test::at("Europe/Berlin", "2026-03-10 09:30:00");
    CalendarAccount anna;
    // Whatever the address carries, the user's name and password are no part of what is shown.
    anna.url = QUrl(QStringLiteral("https://anna:hunter2@dav.example.org/dav/"));
    anna.user = QStringLiteral("anna");
    const QString reach = QStringLiteral("Can't reach dav.example.org right now.");
    const auto ago = [&](qint64 secs) { return std::optional<QDateTime>(now.addSecs(-secs)); };

    struct Case {
        const char* what;
        bool account;
        CalendarSyncStatus status;
        const char* lastSynced;
        const char* failure;
        const char* line; // the tray's
    };
    const Case cases[] = {
        {"never synced", true, {}, "Not synced yet.", "", "Not synced yet"},
        {"under a minute ago", true, {ago(40), {}, {}}, "Last synced just now.", "", "Synced just now"},
        {"a clock behind", true, {ago(-5), {}, {}}, "Last synced just now.", "", "Synced just now"},
        {"2 minutes", true, {ago(125), {}, {}}, "Last synced 2 minutes ago.", "", "Synced 2 minutes ago"},
        {"a day ago", true, {ago(26 * 3600), {}, {}}, "Last synced yesterday.", "", "Synced yesterday"},
        {"failed after an earlier success",
         true,
         {ago(3 * 3600 + 10), reach, ago(70)},
         "Last synced 3 hours ago.",
         "Didn't sync 1 minute ago: Can't reach dav.example.org right now.",
         "Didn't sync: Can't reach dav.example.org right now."},
        {"failed before any success",
         true,
         {{}, QStringLiteral("The server didn't take the password."), ago(5)},
         "Not synced yet.",
         "Didn't sync just now: The server didn't take the password.",
         "Didn't sync: The server didn't take the password."},
        {"a failure without its time",
         true,
         {ago(600), reach, {}},
         "Last synced 10 minutes ago.",
         "Didn't sync: Can't reach dav.example.org right now.",
         "Didn't sync: Can't reach dav.example.org right now."},
        {"no account, whatever an old one left", false, {ago(60), reach, ago(30)}, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SyncStatusWords w =
            syncStatusWords(c.account ? std::optional(anna) : std::nullopt, c.status, now, schedule);
        EXPECT_EQ(w.account.toStdString(), c.account ? "https://dav.example.org/dav/ as anna"
                                                     : "Not set up yet. Set it up here, or with vorn-todo "
                                                       "--sync-setup.");
        EXPECT_EQ(w.lastSynced.toStdString(), c.lastSynced);
        EXPECT_EQ(w.failure.toStdString(), c.failure);
        EXPECT_EQ(w.line.toStdString(), c.line);
    }
}

} // namespace
} // namespace vorn
