// The sidebar's order and sections for 2,000 chats in 20 projects: sorting under each order,
// grouping by day and by project, and building the whole row list as a rebuild does. A rebuild runs
// on the UI thread whenever the listed chats change, so each should stay well inside a frame.
#include <benchmark/benchmark.h>

#include "features/chat/ui/sidebar/conversation_grouping.h"
#include "features/chat/ui/sidebar/listed_chat_state.h"
#include "features/chat/ui/sidebar/sidebar_list.h"

namespace {

using namespace pelto;

const QDateTime kNow(QDate(2026, 5, 20), QTime(12, 0));

// Titles with numbers in them, so the natural order has digit runs to compare; ids name creation
// times across a year; a tenth are pinned and a tenth archived.
std::shared_ptr<const ChatState> chats(int count = 2000, int projects = 20) {
    auto state = std::make_shared<ChatState>();
    for (int i = 0; i < count; ++i) {
        auto chat = std::make_shared<Conversation>();
        const QDateTime made = kNow.addSecs(-qint64(i) * 9000);
        chat->id = QString::number(made.toMSecsSinceEpoch() * 1000);
        chat->title = QStringLiteral("Fix issue %1 in module %2").arg((i * 7919) % 3000).arg(i % 37);
        chat->updatedAt = kNow.addSecs(-qint64((i * 4801) % count) * 1300);
        chat->workingDirectory = QStringLiteral("/work/project%1").arg(i % projects);
        chat->pinned = i % 10 == 3;
        if (chat->pinned)
            chat->pinOrder = i % 7;
        chat->archived = i % 10 == 7;
        state->conversations.push_back(chat);
    }
    return state;
}

void sortArgs(benchmark::internal::Benchmark *b) {
    for (int sort = 0; sort < 3; ++sort)
        b->Arg(sort);
}

void BM_SortConversations(benchmark::State &bench) {
    const auto state = chats();
    const SidebarSort sort = SidebarSort(bench.range(0));
    for (auto _ : bench)
        benchmark::DoNotOptimize(sortConversations(state->conversations, sort));
}
BENCHMARK(BM_SortConversations)->Apply(sortArgs)->Unit(benchmark::kMillisecond);

void BM_GroupByDay(benchmark::State &bench) {
    const SidebarSort sort = SidebarSort(bench.range(0));
    const auto sorted = sortConversations(chats()->conversations, sort);
    for (auto _ : bench)
        benchmark::DoNotOptimize(groupConversations(sorted, kNow, sort));
}
BENCHMARK(BM_GroupByDay)->Apply(sortArgs)->Unit(benchmark::kMillisecond);

void BM_GroupByProject(benchmark::State &bench) {
    const SidebarSort sort = SidebarSort(bench.range(0));
    const auto sorted = sortConversations(chats()->conversations, sort);
    const std::optional<QString> root = QStringLiteral("/home/user/Documents/Pelto");
    for (auto _ : bench)
        benchmark::DoNotOptimize(groupConversationsByProject(sorted, sort, root));
}
BENCHMARK(BM_GroupByProject)->Apply(sortArgs)->Unit(benchmark::kMillisecond);

// Arguments: the sort, then the grouping (0 date, 1 project).
void BM_RebuildRowList(benchmark::State &bench) {
    const auto state = chats();
    SidebarViewState view;
    SidebarListOptions options;
    options.sort = SidebarSort(bench.range(0));
    options.grouping = SidebarGrouping(bench.range(1));
    options.now = kNow;
    options.chatFoldersRoot = QStringLiteral("/home/user/Documents/Pelto");
    for (auto _ : bench)
        benchmark::DoNotOptimize(buildSidebarList(*state, view, options));
}
BENCHMARK(BM_RebuildRowList)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"sort", "grouping"})
    ->Unit(benchmark::kMillisecond);

// What every streamed chunk costs the sidebar while it is not searching: the listed view of the new
// state, compared with the last one.
void BM_ListedStateGate(benchmark::State &bench) {
    const auto state = chats();
    const ListedChatState before(*state);
    for (auto _ : bench) {
        const ListedChatState now(*state);
        benchmark::DoNotOptimize(now == before);
    }
}
BENCHMARK(BM_ListedStateGate)->Unit(benchmark::kMillisecond);

}  // namespace
