// ComposerState: what is typed. The "!" and "#" lines, the suggestion list worked out from the text
// and the caret, the input history, and what an edit of the user sets going.

#include <QCoreApplication>
#include <QWidget>

#include "agent/tools/process_mentions.h"
#include "agent/tools/project_listing.h"
#include "features/chat/ui/composer/composer_sources.h"
#include "features/chat/ui/composer/composer_state.h"
#include "features/chat/ui/composer/history_search_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/composer_input_texts.h"
#include "shared/core/text_trim.h"
#include "shared/theme/app_icons.h"

namespace pelto {

namespace {

// A skill with no folder, no file and no agent is a built-in command. This picks both the icon and
// where the description comes from: the localised texts for built-in commands, the skill's own
// words for the rest.
bool isBuiltInCommand(const Skill &skill) { return !skill.folder && !skill.file() && !skill.agent; }

SuggestionEntry commandSuggestion(const Skill &skill, const QString &typed, std::function<void()> picked) {
    SuggestionEntry entry;
    entry.title = u'/' + skill.name;
    if (skill.argumentHint && !skill.argumentHint->isEmpty())
        entry.title += u' ' + *skill.argumentHint;
    // Built-in descriptions are looked up with "-" turned into "_", so a command named "a-b" asks
    // for "a_b". The replacement works on a copy, so the title keeps its hyphens.
    QString description =
        isBuiltInCommand(skill)
            ? AppLocalizations::current().builtInCommandDescription(QString(skill.name).replace(u'-', u'_'))
            : skill.description;
    if (skill.agent)
        description = description.isEmpty() ? *skill.agent : description + QStringLiteral(" · ") + *skill.agent;
    if (!description.isEmpty())
        entry.subtitle = description;
    // The query is what follows the first typed character, and the added 1 skips the "/" in the
    // title. Typing "/vi" finds "vi" at 2 in "review" and marks 3 and 4 of "/review". With an
    // empty query nothing is marked, and only the first occurrence counts.
    const QString query = typed.mid(1).toLower();
    if (const qsizetype at = skill.name.toLower().indexOf(query); !query.isEmpty() && at >= 0)
        for (qsizetype i = 0; i < query.size(); ++i)
            entry.titleMatches.push_back(at + 1 + i);
    entry.icon = isBuiltInCommand(skill) ? AppIcons::terminal : AppIcons::skill;
    entry.onPicked = std::move(picked);
    return entry;
}

SuggestionEntry contextSuggestion(ContextMention kind, const QString &query, std::function<void()> picked) {
    const ComposerInputTexts texts = ComposerInputTexts::current();
    SuggestionEntry entry;
    entry.title = u'@' + contextMentionName(kind);
    switch (kind) {
    case ContextMention::diff:
        entry.subtitle = texts.diffSubtitle;
        entry.icon = AppIcons::changes;
        break;
    case ContextMention::branch:
        entry.subtitle = texts.branchSubtitle;
        entry.icon = AppIcons::branch;
        break;
    case ContextMention::terminal:
        entry.subtitle = texts.terminalSubtitle;
        entry.icon = AppIcons::terminal;
        break;
    case ContextMention::process:
        entry.subtitle = texts.processSubtitle;
        entry.icon = AppIcons::process;
        break;
    }
    // Marks as many characters after the "@" as the query has, so "di" marks 1 and 2 of "@diff".
    // The name isn't searched: the marks fit only where the query is its beginning.
    for (qsizetype i = 1; i <= query.size(); ++i)
        entry.titleMatches.push_back(i);
    entry.onPicked = std::move(picked);
    return entry;
}

// The file name as the title and its folder as the subtitle, each with the matched characters
// counted within it; a match on the "/" itself shows in neither.
SuggestionEntry fileSuggestion(const RankedFile &file, std::function<void()> picked) {
    SuggestionEntry entry;
    // Without a "/" this is -1, and the sums below still hold: the whole path becomes the title
    // and each index stays as it is. For "src/main.cpp" it is 3, so index 4 marks title position 0
    // and index 1 marks subtitle position 1.
    const qsizetype slash = file.path.lastIndexOf(u'/');
    entry.title = file.path.mid(slash + 1);
    if (slash >= 0)
        entry.subtitle = file.path.left(slash);
    for (const qsizetype index : file.indexes) {
        if (index > slash)
            entry.titleMatches.push_back(index - (slash + 1));
        else if (index < slash)
            entry.subtitleMatches.push_back(index);
    }
    entry.icon = AppIcons::file;
    entry.onPicked = std::move(picked);
    return entry;
}

}  // namespace

// Without a handler to run it, a "!" line is ordinary text.
std::optional<QString> ComposerState::shellCommand() const {
    if (!inputs_.onShellCommand)
        return std::nullopt;
    return shellCommandIn(value_.text);
}

// Attachments rule a note out, even when the text alone would read as one.
std::optional<QString> ComposerState::note() const {
    if (!inputs_.onAddNote || !attachments_.empty())
        return std::nullopt;
    return noteIn(value_.text);
}

std::optional<Mention> ComposerState::mention() const {
    // A selection has no single caret to look back from, so it never yields a mention. Dismissal
    // is tied to the exact text: moving the caret keeps the list closed, while changing a
    // character can open it again.
    if (!inputs_.folder || value_.selectionStart != value_.selectionEnd || value_.text == dismissedText_)
        return std::nullopt;
    return mentionBefore(value_.text, value_.selectionStart);
}

std::vector<Skill> ComposerState::matchingCommands() const {
    if (value_.text == dismissedText_)
        return {};
    return matchingSkills(value_.text, inputs_.commands);
}

// The old sources are disconnected before they are replaced, since others may still share them and
// their changes would go on reaching this state.
void ComposerState::setSources(std::shared_ptr<ComposerSources> sources) {
    if (sources_)
        disconnect(sources_.get(), nullptr, this, nullptr);
    sources_ = std::move(sources);
    // Both flags record what the previous sources were told. Cleared, they make the next
    // buildSuggestions() report an open mention, or a process query, to the new sources as well.
    mentionActive_ = false;
    processesListed_ = false;
    if (sources_)
        connect(sources_.get(), &ComposerSources::changed, this, &ComposerState::changed);
}

// Rebuilds the whole list from the text and caret. A mention wins over commands, and within a
// mention a process query replaces both context names and files. It also tells the sources when a
// mention starts and when processes need watching, so it must run for a mention's end to be
// noticed too.
void ComposerState::buildSuggestions() {
    const ComposerInputTexts texts = ComposerInputTexts::current();
    std::vector<SuggestionEntry> entries;
    const std::optional<Mention> typed = mention();
    const std::optional<QString> processQuery = typed ? processQueryOf(typed->query) : std::nullopt;
    // Reported once per mention, on the step from none to one, not for each further character. The
    // folder can be dereferenced here because mention() answers nothing without one.
    if (sources_ && typed && !mentionActive_)
        sources_->mentionStarted(*inputs_.folder);
    mentionActive_ = typed.has_value();
    // The watch is switched only when the need changes: on when a process query appears, off when
    // it goes. The flag stays put while there are no sources, so it always matches a call that was
    // made.
    if (sources_ && processQuery.has_value() != processesListed_) {
        processesListed_ = processQuery.has_value();
        sources_->watchProcesses(processesListed_);
    }
    if (!typed) {
        for (const Skill &skill : matchingCommands()) {
            // The callback keeps its own copy of the name, as it runs after the vector from
            // matchingCommands() is gone. The mention callbacks below capture by value for the
            // same reason.
            const QString name = skill.name;
            entries.push_back(commandSuggestion(skill, value_.text, [this, name] { startCommand(name); }));
        }
        suggestions_ = std::move(entries);
        suggestionTitle_ = texts.commands;
        return;
    }
    const QString folder = *inputs_.folder;
    // Each callback carries the mention's start as it was in this build, so an entry fits only the
    // text it was built from.
    const int start = typed->start;
    const std::shared_ptr<const QStringList> files = sources_ ? sources_->projectFiles(folder) : nullptr;
    bool contextMatched = false;
    if (!processQuery) {
        const bool inRepository = sources_ && sources_->hasGitStatus(folder);
        const bool terminalAtHand = sources_ && terminalFor(sources_->terminalTabs(), folder);
        for (const ContextMention kind : matchingContextMentions(typed->query, terminalAtHand, inRepository)) {
            // A QCoro task starts at once and runs on when its handle is destroyed, so the local
            // only holds the result and doesn't cut the picking short.
            entries.push_back(contextSuggestion(
                kind, typed->query, [this, start, kind] { QCoro::Task<void> picking = pickContext(start, kind); }));
            contextMatched = true;
        }
    } else if (sources_) {
        const std::vector<tools::RunningProcess> processes =
            tools::matchingProcesses(sources_->runningProcesses(), *processQuery, QCoreApplication::applicationPid());
        for (const tools::RunningProcess &process : processes) {
            SuggestionEntry entry;
            entry.title = process.name + QStringLiteral(" · ") + QString::number(process.pid);
            entry.subtitle = process.command;
            entry.icon = AppIcons::process;
            entry.onPicked = [this, start, process] { pickProcess(start, process); };
            entries.push_back(std::move(entry));
        }
    }
    if (files && !processQuery)
        for (const RankedFile &file : fileRanking_.rank(files, typed->query)) {
            const QString path = file.path;
            entries.push_back(fileSuggestion(file, [this, start, path] { pickFile(start, path); }));
        }
    suggestions_ = std::move(entries);
    // A file list that is present but empty still gives the files heading. The commands heading is
    // left for a mention with no list, no matching context name and no process query.
    suggestionTitle_ = files || contextMatched || processQuery ? texts.files : texts.commands;
}

// A reveal is requested even when the index stays the same, while changed() is kept for real
// moves. The index isn't checked against the list here.
void ComposerState::highlight(int index, bool reveal) {
    const bool moved = index != highlighted_;
    highlighted_ = index;
    if (moved)
        emit changed();
    if (reveal)
        emit highlightRevealRequested(index);
}

void ComposerState::dismissSuggestions() {
    dismissedText_ = value_.text;
    emit changed();
}

// Runs the follow-ups of an edit: the history learns the new text, the highlight returns to the
// first row because the old index belonged to another list, and the prefix is announced last.
void ComposerState::onChanged() {
    if (value_.text == u"/" && inputs_.onSlashTyped) {
        // Called through a copy, because the handler may lead to new inputs being set, which would
        // destroy the stored function while it runs.
        const std::function<void()> reload = inputs_.onSlashTyped;
        reload();
    }
    history_.onEdited(value_.text);
    highlight(0);
    announcePrefix();
}

// Speaks only when the prefix changes, so going from "!" to "!ls" isn't announced twice. Losing
// the prefix is recorded silently, which lets the next "!" be announced again.
void ComposerState::announcePrefix() {
    const ComposerPrefix now = prefix();
    if (lastPrefix_ == now)
        return;
    lastPrefix_ = now;
    if (now == ComposerPrefix::shell)
        emit announced(ComposerInputTexts::current().shellCommandAnnouncement);
    else if (now == ComposerPrefix::note)
        emit announced(AppLocalizations::current().composerMemory());
}

bool ComposerState::stepHistory(int delta) {
    if (!attachments_.empty())
        return false;
    const std::optional<QString> answer = history_.step(value_.text, delta);
    if (!answer)
        return false;
    // An answer equal to the current text still counts as a step, but leaves the value alone so
    // that the caret and selection don't jump.
    if (*answer != value_.text)
        replaceValue(ComposerValue::caretAtEnd(*answer));
    return true;
}

QCoro::Task<void> ComposerState::searchHistory() {
    // The state may be destroyed while the dialog is open. This copy keeps the flag readable after
    // the wait, when members can no longer be relied on.
    const std::shared_ptr<bool> alive = alive_;
    QWidget *context = qobject_cast<QWidget *>(parent());
    if (!context)
        co_return;
    QCoro::Task<std::optional<QString>> asking =
        showHistorySearchDialog(context, history_, trimBlanks(value_.text).toString());
    const std::optional<QString> picked = co_await asking;
    if (!picked || !*alive)
        co_return;
    history_.reset();
    replaceValue(ComposerValue::caretAtEnd(*picked));
    emit focusRequested();
}

void ComposerState::startCommand(const QString &name) {
    replaceValue(ComposerValue::caretAtEnd(u'/' + name + u' '));
    highlight(0);
    emit focusRequested();
}

// Puts an "@" in place of the selection and then lets pickFile() complete it, as if the user had
// typed the mention and picked the file.
void ComposerState::mentionFile(const QString &path) {
    if (!inputs_.folder)
        return;
    // The selection may have been made backwards, with its start after its end.
    const int from = std::min(value_.selectionStart, value_.selectionEnd);
    const int to = std::max(value_.selectionStart, value_.selectionEnd);
    QString text = value_.text;
    // A space is added when the "@" would otherwise touch the word before it. With "see" and the
    // caret at 3, the text becomes "see @", the caret 5 and the mention's start 4; at position 0 a
    // bare "@" is enough.
    const bool spaced = from == 0 || isTrimmedBlank(text[from - 1].unicode());
    const QString inserted = spaced ? QStringLiteral("@") : QStringLiteral(" @");
    text.replace(from, to - from, inserted);
    const int caret = from + int(inserted.size());
    replaceValue(ComposerValue{text, caret, caret});
    pickFile(caret - 1, tools::pathRelativeTo(inputs_.folder, path));
}

}  // namespace pelto
