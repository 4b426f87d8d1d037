#include "agent/tools/command_changes.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent>
#include <algorithm>
#include <cstring>
#include <linux/magic.h>
#include <qcoro/qcorofuture.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include "agent/tools/file_tool_routines.h"
#include "agent/tools/process_helpers.h"
#include "shared/core/app_log.h"
#include "shared/core/child_process.h"
#include "shared/core/file_name_text.h"
#include "shared/core/file_paths.h"
#include "shared/core/git_command_line.h"
#include "shared/core/outside_programs.h"
#include "shared/storage/app_data_folder.h"

namespace pelto::tools {

namespace {

// Folders of dependencies and builds that no command's change is worth keeping from.
constexpr const char *excludedFolders[] = {"node_modules", ".dart_tool", "Pods", "DerivedData",
                                           ".gradle",      ".venv",      "venv"};

// A private repository nobody wrote to for this long belongs to a project that is gone or no
// longer worked on here; it is removed at the first mark of a run.
constexpr qint64 unusedRepositoryDays = 30;

QFuture<void> finishedFuture() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

bool isRegularMode(const QString &mode) {
    return mode == QLatin1String("000000") || mode.startsWith(QLatin1String("100"));
}

void removeUnusedRepositories(const QString &root) {
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addDays(-unusedRepositoryDays);
    const QFileInfoList entries = QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        const QFileInfo head(entry.filePath() + QStringLiteral("/HEAD"));
        if (!head.exists())
            continue;
        const QFileInfo index(entry.filePath() + QStringLiteral("/index"));
        const QDateTime used = index.exists() ? index.lastModified() : head.lastModified();
        if (used < cutoff)
            QDir(entry.filePath()).removeRecursively();
    }
}

ChildProcessRequest gitRequest(const QString &program, const std::optional<QString> &gitDir,
                               const QStringList &arguments, const std::optional<QString> &folder,
                               std::optional<QByteArray> input, std::chrono::milliseconds timeout,
                               const QMap<QString, QString> &environment = {}) {
    ChildProcessRequest request;
    request.program = program.toUtf8();
    QStringList line;
    if (gitDir)
        line << QStringLiteral("--git-dir") << *gitDir;
    line << QStringLiteral("-c") << QStringLiteral("core.autocrlf=false") << QStringLiteral("-c")
         << QStringLiteral("core.safecrlf=false") << QStringLiteral("-c") << QStringLiteral("core.quotepath=false");
    for (const QString &argument : gitCommandLine(line + arguments))
        request.arguments << argument.toUtf8();
    if (folder)
        request.folder = folder->toUtf8();
    // Messages in English, as the warning about nested repositories is looked for.
    QMap<QString, QString> variables{{QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1")},
                                     {QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null")},
                                     {QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0")},
                                     {QStringLiteral("GIT_OPTIONAL_LOCKS"), QStringLiteral("0")},
                                     {QStringLiteral("LC_ALL"), QStringLiteral("C")}};
    variables.insert(environment);
    request.environment = processEnvironmentWith(variables);
    request.input = std::move(input);
    request.timeout = timeout;
    // Git is killed outright at its time limit; it holds no state worth a graceful end.
    request.grace = std::chrono::milliseconds(0);
    return request;
}

// What tells one index file from another: git never writes the index in place but renames a new
// file over it, so a rewrite changes the inode, and with it at least one of these. Empty when the
// file cannot be looked at, which matches no earlier stamp.
QByteArray indexStamp(const QString &gitDir) {
    struct stat status {};
    if (::stat(QFile::encodeName(gitDir + QStringLiteral("/index")).constData(), &status) != 0)
        return {};
    return QByteArray::number(qulonglong(status.st_dev)) + ':' + QByteArray::number(qulonglong(status.st_ino)) + ':' +
           QByteArray::number(qlonglong(status.st_size)) + ':' + QByteArray::number(qlonglong(status.st_mtim.tv_sec)) +
           '.' + QByteArray::number(qlonglong(status.st_mtim.tv_nsec)) + ':' +
           QByteArray::number(qlonglong(status.st_ctim.tv_sec)) + '.' +
           QByteArray::number(qlonglong(status.st_ctim.tv_nsec));
}

// Runs on its own, holding nothing of the instance, which may be gone before it ends.
QCoro::Task<> runDetached(ChildProcessRequest request) {
    QCoro::Task<ChildProcessOutcome> running = runChildProcess(std::move(request));
    co_await running;
}

bool isObjectId(QByteArrayView text) {
    return (text.size() == 40 || text.size() == 64) && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// A fixed author and time: the commit of a tree is then the same object in every run, so a run
// that stages an unchanged folder moves HEAD nowhere.
QMap<QString, QString> headCommitIdentity() {
    const QString name = QStringLiteral("Pelto");
    const QString email = QStringLiteral("pelto@localhost");
    const QString time = QStringLiteral("@0 +0000");
    return {{QStringLiteral("GIT_AUTHOR_NAME"), name},      {QStringLiteral("GIT_AUTHOR_EMAIL"), email},
            {QStringLiteral("GIT_AUTHOR_DATE"), time},      {QStringLiteral("GIT_COMMITTER_NAME"), name},
            {QStringLiteral("GIT_COMMITTER_EMAIL"), email}, {QStringLiteral("GIT_COMMITTER_DATE"), time}};
}

}  // namespace

QByteArray nestedRepositoriesIn(const QByteArray &stagedListing) {
    QByteArray paths;
    for (const QByteArrayView record : splitBytes(stagedListing, '\0')) {
        const qsizetype tab = record.indexOf('\t');
        if (tab > 0 && record.startsWith("160000 "))
            paths += record.sliced(tab + 1).toByteArray() + '\0';
    }
    return paths;
}

std::vector<CommandDiffEntry> parseDiffTree(const QByteArray &raw) {
    const QStringList pieces = QString::fromUtf8(raw).split(QChar(u'\0'));
    std::vector<CommandDiffEntry> entries;
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        const QStringList fields = pieces[i].split(u' ');
        if (fields.size() < 5 || !fields[0].startsWith(u':'))
            break;
        const QString oldMode = fields[0].sliced(1);
        const QString newMode = fields[1];
        if (!isRegularMode(oldMode) || !isRegularMode(newMode))
            continue;
        CommandDiffEntry entry;
        if (oldMode != QLatin1String("000000"))
            entry.before = fields[2];
        if (newMode != QLatin1String("000000"))
            entry.after = fields[3];
        entry.path = pieces[i + 1];
        entries.push_back(std::move(entry));
    }
    return entries;
}

CommandChanges::CommandChanges(std::optional<QString> root, QString git, std::chrono::milliseconds timeout,
                               StatusCheck statusCheck)
    : root_(std::move(root)), git_(std::move(git)), timeout_(timeout), statusCheck_(statusCheck),
      turn_(finishedFuture()) {}

QString CommandChanges::defaultRoot() {
    const std::optional<QString> data = appDataFolder();
    return data ? *data + QStringLiteral("/checkpoints") : QString();
}

std::optional<QString> CommandChanges::disabledNote() const {
    if (!disabled_)
        return std::nullopt;
    return QStringLiteral(
               "Changes that commands make to files aren't recorded in this run, as Git couldn't be "
               "started: ") +
           startFailure_;
}

std::optional<QString> CommandChanges::takeDisabledNote() {
    if (noteTaken_ || !disabled_)
        return std::nullopt;
    noteTaken_ = true;
    return disabledNote();
}

QString CommandChanges::repositoryFor(const QString &folder) const {
    const QByteArray digest =
        QCryptographicHash::hash(canonicalPath(normalizePath(folder)).toUtf8(), QCryptographicHash::Sha256).toHex();
    return root_.value_or(QString()) + u'/' + QString::fromLatin1(digest.left(20));
}

template <typename T>
QCoro::Task<T> CommandChanges::inTurn(std::function<QCoro::Task<T>()> step, QString failure) {
    auto turn = std::make_shared<QPromise<void>>();
    turn->start();
    QFuture<void> earlier = turn_;
    turn_ = turn->future();
    if (!earlier.isFinished())
        co_await earlier;
    T result{};
    try {
        QCoro::Task<T> running = step();
        result = co_await running;
    } catch (const std::exception &error) {
        appLog(failure + QString::fromUtf8(error.what()));
        result = T{};
    }
    turn->finish();
    co_return result;
}

QCoro::Task<std::optional<CommandMark>> CommandChanges::mark(QString folder) {
    const QString failure = QStringLiteral("Couldn't keep ") + folder + QStringLiteral(" before a command: ");
    std::function<QCoro::Task<std::optional<CommandMark>>()> step = [this, folder] { return markNow(folder); };
    return inTurn(std::move(step), failure);
}

QCoro::Task<std::vector<FileChange>> CommandChanges::since(CommandMark mark) {
    const QString failure =
        QStringLiteral("Couldn't tell what a command changed in ") + mark.folder + QStringLiteral(": ");
    std::function<QCoro::Task<std::vector<FileChange>>()> step = [this, mark] { return sinceNow(mark); };
    return inTurn(std::move(step), failure);
}

QCoro::Task<std::optional<CommandMark>> CommandChanges::markNow(QString folder) {
    if (disabled_ || !root_ || root_->isEmpty() || !QFileInfo(folder).isDir())
        co_return std::nullopt;
    if (!pruned_) {
        pruned_ = true;
        QFuture<void> pruning = QtConcurrent::run([root = *root_] { removeUnusedRepositories(root); });
        co_await pruning;
    }
    const QString gitDir = repositoryFor(folder);
    if (!QFileInfo::exists(gitDir + QStringLiteral("/HEAD"))) {
        // Made afresh (the first time, or removed since): nothing known of it holds.
        tuned_.remove(gitDir);
        written_.remove(gitDir);
        heads_.remove(gitDir);
        if (!QDir().mkpath(*root_)) {
            appLog(QStringLiteral("Couldn't keep ") + folder + QStringLiteral(" before a command: ") + *root_ +
                   QStringLiteral(" can't be created."));
            co_return std::nullopt;
        }
        QCoro::Task<std::optional<QByteArray>> initializing =
            git(std::nullopt, {QStringLiteral("init"), QStringLiteral("--bare"), QStringLiteral("--quiet"), gitDir},
                std::nullopt, std::nullopt);
        const std::optional<QByteArray> created = co_await initializing;
        if (!created)
            co_return std::nullopt;
        QByteArray exclude;
        for (const char *name : excludedFolders)
            exclude += QByteArray(name) + "/\n";
        QDir().mkpath(gitDir + QStringLiteral("/info"));
        QFile file(gitDir + QStringLiteral("/info/exclude"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(exclude) != exclude.size()) {
            appLog(QStringLiteral("Couldn't keep ") + folder + QStringLiteral(" before a command: ") +
                   file.errorString());
            co_return std::nullopt;
        }
    }
    if (!tuned_.contains(gitDir)) {
        // Without the setting (git failed to write it, which it logs) commands are kept all the same.
        QCoro::Task<> tuning = tune(gitDir);
        co_await tuning;
        tuned_.insert(gitDir);
    }
    QCoro::Task<std::optional<QString>> reading = currentTree(gitDir, folder);
    const std::optional<QString> tree = co_await reading;
    if (!tree)
        co_return std::nullopt;
    co_return CommandMark{folder, gitDir, *tree};
}

QCoro::Task<std::vector<FileChange>> CommandChanges::sinceNow(CommandMark mark) {
    QCoro::Task<std::optional<QString>> taking = currentTree(mark.gitDir, mark.folder);
    const std::optional<QString> tree = co_await taking;
    if (!tree || *tree == mark.tree)
        co_return std::vector<FileChange>{};
    QCoro::Task<std::optional<QByteArray>> comparing =
        git(mark.gitDir,
            {QStringLiteral("diff-tree"), QStringLiteral("-r"), QStringLiteral("-z"), QStringLiteral("--no-renames"),
             mark.tree, *tree},
            std::nullopt, std::nullopt);
    const std::optional<QByteArray> raw = co_await comparing;
    if (!raw)
        co_return std::vector<FileChange>{};
    const std::vector<CommandDiffEntry> entries = parseDiffTree(*raw);
    if (entries.size() > size_t(maxChangedFiles)) {
        appLog(QStringLiteral("A command changed %1 files in ").arg(entries.size()) + mark.folder +
               QStringLiteral("; too many to keep"));
        co_return std::vector<FileChange>{};
    }
    QSet<QString> ids;
    for (const CommandDiffEntry &entry : entries) {
        if (entry.before)
            ids.insert(*entry.before);
        if (entry.after)
            ids.insert(*entry.after);
    }
    QCoro::Task<QMap<QString, QString>> reading = blobs(mark.gitDir, ids);
    const QMap<QString, QString> texts = co_await reading;
    std::vector<FileChange> changes;
    for (const CommandDiffEntry &entry : entries) {
        if ((entry.after && !texts.contains(*entry.after)) || (entry.before && !texts.contains(*entry.before)))
            continue;
        FileChange change;
        change.path = resolvePath(entry.path, mark.folder);
        if (entry.before)
            change.oldContent = texts.value(*entry.before);
        change.content = entry.after ? texts.value(*entry.after) : QString();
        change.deleted = !entry.after;
        changes.push_back(std::move(change));
    }
    // Not awaited: git keeps the private repository compact on its own schedule, and the next
    // step need not wait for it (optional locks are off).
    if (!gitProgram_.isEmpty()) {
        QCoro::Task<> collecting = runDetached(gitRequest(
            gitProgram_, mark.gitDir, {QStringLiteral("gc"), QStringLiteral("--auto"), QStringLiteral("--quiet")},
            std::nullopt, std::nullopt, timeout_));
    }
    co_return changes;
}

StatusReading readStatus(const QByteArray &status) {
    StatusReading reading;
    reading.changed = false;
    for (const QByteArrayView record : splitBytes(status, '\0')) {
        if (record.isEmpty())
            continue;
        if (!record.startsWith("# ")) {
            reading.changed = true;
            continue;
        }
        constexpr QByteArrayView oid("# branch.oid ");
        if (record.startsWith(oid) && isObjectId(record.sliced(oid.size())))
            reading.head = QString::fromLatin1(record.sliced(oid.size()));
    }
    return reading;
}

bool folderTimesTellEntryChanges(const QString &folder) {
    struct statfs system {};
    if (::statfs(QFile::encodeName(folder).constData(), &system) != 0)
        return false;
    switch (static_cast<unsigned long>(system.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

QCoro::Task<std::optional<QString>> CommandChanges::currentTree(QString gitDir, QString folder) {
    // Steps run one at a time, so a lock on the private index now is what a git killed at its time
    // limit left behind; kept, it would fail every later command of this folder.
    QFile::remove(gitDir + QStringLiteral("/index.lock"));
    // A nested repository enters the index as a link to its commit. With such a link in the
    // index, the next add starts git inside the nested repository, where the repository's own
    // configuration (which a command may have written) names programs to run. So no link stays:
    // an index from an earlier run is cleared of them once, and each add that took one in is
    // followed by their removal.
    if (!linksCleared_.contains(gitDir)) {
        QCoro::Task<bool> clearing = dropNestedRepositories(gitDir, folder);
        if (!co_await clearing)
            co_return std::nullopt;
        linksCleared_.insert(gitDir);
    }
    // Without folder times to go by, status would miss new files; the folder is staged every time.
    const bool statusTells = statusCheck_ == StatusCheck::whereFolderTimesHold && folderTimesTellEntryChanges(folder);
    const auto head = heads_.constFind(gitDir);
    const std::optional<HeadCommit> known = head != heads_.constEnd() ? std::optional<HeadCommit>(*head) : std::nullopt;
    bool headAsKnown = false;
    if (known && statusTells) {
        QCoro::Task<std::optional<StatusReading>> asking = status(gitDir, folder);
        const std::optional<StatusReading> reading = co_await asking;
        headAsKnown = reading && reading->head == known->commit;
        if (headAsKnown && !reading->changed)
            co_return known->tree;
    }
    QCoro::Task<std::optional<QString>> writing = writeTree(gitDir, folder);
    const std::optional<QString> tree = co_await writing;
    // Another run of the app may have moved HEAD meanwhile; then it is moved back even to a known tree.
    if (tree && statusTells && !(headAsKnown && known->tree == *tree)) {
        QCoro::Task<> committing = commitAsHead(gitDir, *tree);
        co_await committing;
    }
    co_return tree;
}

QCoro::Task<std::optional<StatusReading>> CommandChanges::status(QString gitDir, QString folder) {
    // Status may keep what it learnt in the index (new file times, the folders it read), which is
    // what makes the next one cheap; the private index is this instance's to write while its step
    // runs. Without the optional lock it would learn the same things again every time.
    // Untracked folders are reported as one entry each ("normal"): git keeps its cache of untracked
    // files only for that form, and any entry at all is a change.
    QCoro::Task<std::optional<QByteArray>> asking =
        git(gitDir,
            {QStringLiteral("-c"), QStringLiteral("core.untrackedCache=true"), QStringLiteral("--work-tree"), folder,
             QStringLiteral("status"), QStringLiteral("--porcelain=v2"), QStringLiteral("-z"),
             QStringLiteral("--branch"), QStringLiteral("--untracked-files=normal"),
             QStringLiteral("--ignore-submodules=all"), QStringLiteral("--no-renames")},
            folder, std::nullopt, nullptr, {{QStringLiteral("GIT_OPTIONAL_LOCKS"), QStringLiteral("1")}});
    const std::optional<QByteArray> output = co_await asking;
    if (!output)
        co_return std::nullopt;
    co_return readStatus(*output);
}

QCoro::Task<> CommandChanges::commitAsHead(QString gitDir, QString tree) {
    heads_.remove(gitDir);
    QCoro::Task<std::optional<QByteArray>> committing =
        git(gitDir,
            {QStringLiteral("commit-tree"), tree, QStringLiteral("-m"), QStringLiteral("The folder around a command")},
            std::nullopt, std::nullopt, nullptr, headCommitIdentity());
    const std::optional<QByteArray> made = co_await committing;
    const QByteArray commit = made ? made->trimmed() : QByteArray();
    if (!isObjectId(commit))
        co_return;
    QCoro::Task<std::optional<QByteArray>> moving =
        git(gitDir, {QStringLiteral("update-ref"), QStringLiteral("HEAD"), QString::fromLatin1(commit)}, std::nullopt,
            std::nullopt);
    if (co_await moving)
        heads_.insert(gitDir, HeadCommit{QString::fromLatin1(commit), tree});
}

QCoro::Task<std::optional<QString>> CommandChanges::writeTree(QString gitDir, QString folder) {
    QByteArray warnings;
    QCoro::Task<std::optional<QByteArray>> adding =
        git(gitDir,
            {QStringLiteral("--work-tree"), folder, QStringLiteral("add"), QStringLiteral("--all"),
             QStringLiteral("--ignore-errors"), QStringLiteral(".")},
            folder, std::nullopt, &warnings);
    const std::optional<QByteArray> added = co_await adding;
    if (!added)
        co_return std::nullopt;
    if (warnings.contains("embedded git repository")) {
        QCoro::Task<bool> clearing = dropNestedRepositories(gitDir, folder);
        if (!co_await clearing)
            co_return std::nullopt;
    }
    // Most commands change nothing, and then git leaves the index file as it was: the tree written
    // from it last time is the answer, without reading all of the index once more.
    const QByteArray stamp = indexStamp(gitDir);
    const auto known = written_.constFind(gitDir);
    if (known != written_.constEnd() && !stamp.isEmpty() && known->indexStamp == stamp)
        co_return known->tree;
    QCoro::Task<std::optional<QByteArray>> writing =
        git(gitDir, {QStringLiteral("write-tree")}, std::nullopt, std::nullopt);
    const std::optional<QByteArray> tree = co_await writing;
    if (!tree)
        co_return std::nullopt;
    const QString id = QString::fromUtf8(*tree).trimmed();
    if (id.isEmpty())
        co_return std::nullopt;
    // Kept only when the index stayed the same file throughout: write-tree rewrites it to keep the
    // trees it computed after a change, and another run of the app may stage into it meanwhile.
    if (indexStamp(gitDir) == stamp)
        written_.insert(gitDir, WrittenTree{stamp, id});
    else
        written_.remove(gitDir);
    co_return id;
}

QCoro::Task<> CommandChanges::tune(QString gitDir) {
    // A large project's index takes git longer to read than anything else a step does; with this
    // setting git records where the index's parts begin and reads them on several threads. It is
    // the private repository's own setting, so it holds whatever the user's git settings are.
    QCoro::Task<std::optional<QByteArray>> setting =
        git(gitDir, {QStringLiteral("config"), QStringLiteral("index.threads"), QStringLiteral("true")}, std::nullopt,
            std::nullopt);
    co_await setting;
}

QCoro::Task<QMap<QString, QString>> CommandChanges::blobs(QString gitDir, QSet<QString> ids) {
    QMap<QString, QString> texts;
    if (ids.isEmpty())
        co_return texts;
    QByteArray wanted;
    for (const QString &id : ids)
        wanted += id.toUtf8() + '\n';
    QCoro::Task<std::optional<QByteArray>> checking =
        git(gitDir, {QStringLiteral("cat-file"), QStringLiteral("--batch-check")}, std::nullopt, wanted);
    const std::optional<QByteArray> checked = co_await checking;
    if (!checked)
        co_return texts;
    QByteArray kept;
    for (const QString &line : QString::fromUtf8(*checked).split(u'\n')) {
        const QStringList fields = line.split(u' ');
        bool ok = false;
        const qint64 size = fields.size() == 3 ? fields[2].toLongLong(&ok) : -1;
        if (fields.size() == 3 && fields[1] == QLatin1String("blob") && ok && size >= 0 && size <= maxBlobBytes)
            kept += fields[0].toUtf8() + '\n';
    }
    if (kept.isEmpty())
        co_return texts;
    QCoro::Task<std::optional<QByteArray>> reading =
        git(gitDir, {QStringLiteral("cat-file"), QStringLiteral("--batch")}, std::nullopt, kept);
    const std::optional<QByteArray> contents = co_await reading;
    if (!contents)
        co_return texts;
    qsizetype at = 0;
    while (at < contents->size()) {
        const qsizetype end = contents->indexOf('\n', at);
        if (end < 0)
            break;
        const QList<QByteArray> header = contents->mid(at, end - at).split(' ');
        bool ok = false;
        const qint64 size = header.size() == 3 ? header[2].toLongLong(&ok) : -1;
        if (header.size() != 3 || header[1] != "blob" || !ok || size < 0 || size > contents->size() - end - 1)
            break;
        const QByteArray content = contents->mid(end + 1, size);
        at = end + 1 + size + 1;
        if (content.contains('\0'))
            continue;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(content);
        if (decoder.hasError())
            continue;
        texts.insert(QString::fromLatin1(header[0]), text);
    }
    co_return texts;
}

QCoro::Task<bool> CommandChanges::dropNestedRepositories(QString gitDir, QString folder) {
    QCoro::Task<std::optional<QByteArray>> listing =
        git(gitDir,
            {QStringLiteral("--work-tree"), folder, QStringLiteral("ls-files"), QStringLiteral("-z"),
             QStringLiteral("--stage")},
            folder, std::nullopt);
    const std::optional<QByteArray> listed = co_await listing;
    if (!listed)
        co_return false;
    const QByteArray links = nestedRepositoriesIn(*listed);
    if (links.isEmpty())
        co_return true;
    QCoro::Task<std::optional<QByteArray>> removing =
        git(gitDir,
            {QStringLiteral("--work-tree"), folder, QStringLiteral("update-index"), QStringLiteral("--force-remove"),
             QStringLiteral("-z"), QStringLiteral("--stdin")},
            folder, links);
    const std::optional<QByteArray> removed = co_await removing;
    co_return removed.has_value();
}

QCoro::Task<std::optional<QByteArray>> CommandChanges::git(std::optional<QString> gitDir, QStringList arguments,
                                                           std::optional<QString> folder,
                                                           std::optional<QByteArray> input, QByteArray *warnings,
                                                           QMap<QString, QString> environment) {
    if (disabled_)
        co_return std::nullopt;
    const QString step = arguments.value(gitSubcommandIndex(arguments));
    // The search path is looked through once; every later step starts the git found then.
    QString program = gitProgram_.isEmpty() ? git_ : gitProgram_;
    if (!program.contains(u'/')) {
        const std::optional<QString> found = findOnPath(program, qEnvironmentVariable("PATH"));
        if (!found) {
            disabled_ = true;
            startFailure_ = program + QStringLiteral(" wasn't found on the search path.");
            appLog(QStringLiteral("Commands' changes aren't kept, as Git couldn't be started: ") + startFailure_);
            co_return std::nullopt;
        }
        program = *found;
    }
    ChildProcessRequest request =
        gitRequest(program, gitDir, arguments, folder, std::move(input), timeout_, environment);
    gitProgram_ = program;
    QCoro::Task<ChildProcessOutcome> running = runChildProcess(std::move(request));
    const ChildProcessOutcome outcome = co_await running;
    switch (outcome.ending) {
    case ChildProcessOutcome::Ending::failedToStart:
        disabled_ = true;
        startFailure_ = QString::fromLocal8Bit(std::strerror(outcome.startError));
        appLog(QStringLiteral("Commands' changes aren't kept, as Git couldn't be started: ") + startFailure_);
        co_return std::nullopt;
    case ChildProcessOutcome::Ending::timedOut:
        appLog(QStringLiteral("git ") + step + QStringLiteral(" took too long"));
        co_return std::nullopt;
    case ChildProcessOutcome::Ending::outputTooLarge:
        appLog(QStringLiteral("git ") + step + QStringLiteral(" failed: its output was too large"));
        co_return std::nullopt;
    case ChildProcessOutcome::Ending::exited:
        break;
    }
    if (outcome.exitCode != 0) {
        appLog(QStringLiteral("git ") + step + QStringLiteral(" failed (%1): ").arg(outcome.exitCode) +
               QString::fromUtf8(outcome.errorOutput).trimmed());
        co_return std::nullopt;
    }
    if (warnings)
        *warnings = outcome.errorOutput;
    co_return outcome.output;
}

}  // namespace pelto::tools
