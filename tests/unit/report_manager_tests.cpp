// The report manager: accessor, routing, queue, synchronous and queued sends
// against the recording peer.
#include <gtest/gtest.h>

#include "report_peer_records.h"
#include "reporting/report_commands.h"
#include "reporting/report_manager.h"
#include "test_log.h"
#include "test_processes.h"

namespace {

std::unique_ptr<ReportItem> Item(int64_t ts, const std::string& url, bool sync = false) {
    auto item = std::make_unique<ReportItem>();
    item->body = "body-" + std::to_string(ts);
    item->url = url;
    item->ts = ts;
    item->cmd = emStartInstall;
    item->sync = sync;
    return item;
}

}  // namespace

// Runs first in this program: nothing has created the manager yet.
TEST(ReportManagerAccessor, NoManagerUntilOneIsCreated) {
    EXPECT_EQ(GetQorLog(false), nullptr);
    IQorLog* created = GetQorLog(true);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(GetQorLog(false), created);
    EXPECT_EQ(GetQorLog(true), created);
}

TEST(ReportQueue, HoldsTheNewestHundred) {
    CQorLogsHandler handler;
    handler.SetWorkerAllowedForTesting(false);
    for (int64_t ts = 1; ts <= 101; ++ts) handler.Post(Item(ts, "http://127.0.0.1:9/api/data-collect"));
    std::list<int64_t> queued = handler.QueuedTimestamps();
    ASSERT_EQ(queued.size(), 100u);
    EXPECT_EQ(queued.front(), 2);
    EXPECT_EQ(queued.back(), 101);
    EXPECT_FALSE(handler.WorkerStarted());
}

TEST(ReportManager, CommandWithoutBuilderSendsNothing) {
    CQorLogMgr manager;
    manager.SendLog(1700000000, emSysMessage, "{}", false);
    EXPECT_TRUE(manager.HasWrapper(ReportEndpoint::Collect));
    EXPECT_FALSE(manager.HasWrapper(ReportEndpoint::Report));
    EXPECT_EQ(manager.Handler(), nullptr);
}

TEST(ReportManager, SynchronousReportIsSentAndItsAnswerLoggedBeforeReturning) {
    ASSERT_TRUE(ReportPeerRunning());
    ScopedTestLog log(L"sync-report");
    size_t before = ReadPeerRequests().size();
    CQorLogMgr manager;
    manager.SendLog(1700000000, emEndInstall, "{\"status\":1, \"desc\":\"\"}", true);
    std::vector<PeerRequest> requests = ReadPeerRequests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().path, "/api/data-collect");
    ASSERT_NE(manager.Handler(), nullptr);
    EXPECT_FALSE(manager.Handler()->WorkerStarted());
    EXPECT_TRUE(HasMessage(log.Messages(), "curl_recv:peer answer"));
}

TEST(ReportManager, FailedQueuedReportIsNotRetriedAndTheNextIsSent) {
    ASSERT_TRUE(ReportPeerRunning());
    ScopedTestLog log(L"queued-reports");
    std::string unreachable = "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/api/data-collect";
    {
        CQorLogsHandler handler;
        handler.Post(Item(1, unreachable));
        handler.Post(Item(2, ReportPeerUrl("/api/data-collect?queued-after-failure")));
        ASSERT_TRUE(WaitUntil([] { return !PeerRequestsWithQuery("queued-after-failure").empty(); }, 60000));
        EXPECT_TRUE(handler.WorkerStarted());
        Sleep(1500);  // a retry of the failed report would come now
    }
    std::vector<std::string> messages = log.Messages();
    int failures = 0;
    for (const std::string& message : messages) failures += message == "curl_easy_perform() failed:Couldn't connect to server";
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(PeerRequestsWithQuery("queued-after-failure").size(), 1u);
    EXPECT_EQ(PeerRequestsWithQuery("queued-after-failure")[0].body, "body-2");
}
