/*
 * Decides whether a shell command has to be approved, whether it names certain files, and which
 * allow rule could be offered for it. Commands are split into segments and then into words, and
 * rules are compared word by word. commandNeedsApproval tries the ask rules first, then auto-run,
 * and then wants all segments to pass the allow lists, the option check and the file check. Both
 * file checks turn words into absolute paths with resolveWord and expand their globs before
 * judging them.
 */
#include "agent/permissions/command_rules.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <map>

#include "agent/permissions/command_glob.h"
#include "agent/permissions/path_access.h"
#include "agent/permissions/secret_paths.h"
#include "agent/permissions/shell_command_words.h"
#include "shared/core/file_paths.h"
#include "shared/models/ai_settings.h"

namespace pelto::permissions {

namespace {

// Options that turn an otherwise allowed command into one that runs programs, writes files or
// deletes them.
const std::map<QString, QStringList> &unsafeOptions() {
    // Keyed by the command's first word; a command without an entry has no options to check.
    static const std::map<QString, QStringList> options = {
        {QStringLiteral("rg"), {QStringLiteral("--pre"), QStringLiteral("--hostname-bin")}},
        {QStringLiteral("git"), {QStringLiteral("--output")}},
        {QStringLiteral("sort"),
         {QStringLiteral("--output"), QStringLiteral("-o"), QStringLiteral("--compress-program")}},
        {QStringLiteral("find"),
         {QStringLiteral("-exec"), QStringLiteral("-execdir"), QStringLiteral("-ok"), QStringLiteral("-okdir"),
          QStringLiteral("-delete"), QStringLiteral("-fprint"), QStringLiteral("-fprint0"), QStringLiteral("-fprintf"),
          QStringLiteral("-fls")}},
    };
    return options;
}

// Runner tools whose subcommand's next word (the script or program) belongs in an allow rule.
const std::map<QString, QStringList> &runnerCommands() {
    // `npm run` alone would cover whatever script is named after it, so suggestedAllowRule asks
    // for a third word when one of these pairs begins the command.
    static const std::map<QString, QStringList> runners = {
        {QStringLiteral("npm"), {QStringLiteral("run"), QStringLiteral("exec")}},
        {QStringLiteral("pnpm"), {QStringLiteral("run"), QStringLiteral("exec")}},
        {QStringLiteral("yarn"), {QStringLiteral("run"), QStringLiteral("exec")}},
        {QStringLiteral("bun"), {QStringLiteral("run"), QStringLiteral("x")}},
        {QStringLiteral("uv"), {QStringLiteral("run")}},
        {QStringLiteral("poetry"), {QStringLiteral("run")}},
        {QStringLiteral("cargo"), {QStringLiteral("run")}},
        {QStringLiteral("go"), {QStringLiteral("run")}},
        {QStringLiteral("fvm"), {QStringLiteral("flutter"), QStringLiteral("dart")}},
    };
    return runners;
}

// Tools whose allow rule keeps the subcommand: `npm install` rather than all of npm.
const QSet<QString> &twoWordTools() {
    // A tool may also be in noRuleCommands, as php and deno are: two plain words then make a rule,
    // but the tool's name alone doesn't.
    static const QSet<QString> tools = {
        "git",    "gh",       "npm",    "pnpm",     "yarn",   "bun", "npx",    "uv",      "pip",   "pip3",
        "poetry", "cargo",    "go",     "flutter",  "dart",   "fvm", "docker", "kubectl", "brew",  "swift",
        "gradle", "mvn",      "dotnet", "bundle",   "rails",  "mix", "deno",   "pod",     "xcrun", "terraform",
        "helm",   "composer", "php",    "firebase", "gcloud", "aws", "az",
    };
    return tools;
}

// Shells, wrappers and interpreters: allowing one of them alone would allow everything.
const QSet<QString> &noRuleCommands() {
    static const QSet<QString> commands = {
        "bash",    "sh",    "zsh",    "fish",    "env",  "eval", "exec", "xargs", "nohup", "time",
        "timeout", "watch", "python", "python3", "node", "ruby", "perl", "php",   "deno",  "osascript",
    };
    return commands;
}

const QRegularExpression &unsafePattern() {
    // Backticks and "$(" run a further command inside this one, and "<" and ">" open files;
    // comparing the leading words with a prefix shows neither.
    static const QRegularExpression pattern(QStringLiteral("[<>`]|\\$\\("));
    return pattern;
}

const QRegularExpression &variablePattern() {
    static const QRegularExpression pattern(QStringLiteral("\\$[A-Za-z_{]"));
    return pattern;
}

// Looks at bare characters without regard to quotes, so a quoted ";" counts as well and merely
// costs a suggestion.
bool hasSeparator(const QString &command) {
    for (const QChar c : command)
        if (c == u'&' || c == u'|' || c == u';' || c == u'\n')
            return true;
    return false;
}

// Finds the rule's words next to each other at any place, not just at the start: the rule "git
// push" is found in "sudo git push" at index 1. An empty rule is refused, as it would match
// whatever it is compared with.
bool containsRun(const QStringList &words, const QStringList &rule) {
    if (rule.isEmpty() || words.size() < rule.size())
        return false;
    for (qsizetype start = 0; start + rule.size() <= words.size(); ++start) {
        bool equal = true;
        for (qsizetype i = 0; equal && i < rule.size(); ++i)
            equal = words[start + i] == rule[i];
        if (equal)
            return true;
    }
    return false;
}

// Compares whole words, so "git pull" does not cover "git pullx". An empty prefix must fail here,
// or it would allow every command.
bool startsWithWords(const QStringList &words, const QStringList &prefix) {
    if (prefix.isEmpty() || words.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (words[i] != prefix[i])
            return false;
    return true;
}

// Long options may be abbreviated ("--out" for "--output"); a two-character option may sit in a
// cluster ("-no").
bool isOption(const QString &word, const QString &option) {
    if (option.startsWith(QLatin1String("--"))) {
        // Cuts off a value first: "--out=x" becomes "--out", which begins "--output". The minimum
        // of three characters keeps a bare "--" from counting as an abbreviation of every long
        // option.
        const QString name = word.section(u'=', 0, 0);
        return name.size() >= 3 && option.startsWith(name);
    }
    // Looks for the letter anywhere after the dash: "-no" holds the "o" of "-o" at index 2. A
    // letter in a value attached to another option matches too, which leads to asking once more.
    if (option.size() == 2)
        return word.size() >= 2 && word.startsWith(u'-') && !word.startsWith(QLatin1String("--")) &&
               word.indexOf(option[1], 1) >= 1;
    // Longer options with a single dash, such as find's "-exec", have to match as a whole.
    return word == option;
}

// `words` must not be empty, which commandNeedsApproval ensures by dropping empty segments. Words
// that shellWords cannot read count as holding an unsafe option.
bool hasNoUnsafeOptions(const QStringList &words) {
    const auto entry = unsafeOptions().find(words.first());
    if (entry == unsafeOptions().end())
        return true;
    const std::optional<QStringList> shell = shellWords(words.join(u' '));
    if (!shell)
        return false;
    for (qsizetype i = 1; i < shell->size(); ++i)
        for (const QString &option : entry->second)
            if (isOption(shell->at(i), option))
                return false;
    return true;
}

// A command's word as the absolute path the shell would open, "~" and "~/" expanded.
QString resolveWord(const QString &word, const std::optional<QString> &folder) {
    const QString home = homeDirectory();
    QString path = word;
    // Dropping just the "~" keeps the slash, so "~/a" becomes the home folder followed by "/a".
    if (!home.isEmpty() && (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))))
        path = home + path.sliced(1);
    // A relative word is taken from the working folder, or from the home folder when none is
    // given, or from the process's current folder when there is no home either. With "/work" as
    // the folder, "notes.md" becomes "/work/notes.md".
    if (!path.startsWith(u'/')) {
        const QString base = folder && !folder->isEmpty() ? *folder : !home.isEmpty() ? home : QDir::currentPath();
        path = base + u'/' + path;
    }
    return normalizePath(path);
}

// The code doesn't know which arguments are files, so it treats each word after the command as a
// possible path; an ordinary word such as "build" is simply looked up inside the working folder.
bool namesNoFileToAskFor(const QStringList &words, const std::optional<QString> &folder) {
    const std::optional<QStringList> shell = shellWords(words.join(u' '));
    if (!shell)
        return false;
    for (qsizetype i = 1; i < shell->size(); ++i) {
        QString word = shell->at(i);
        // An option counts for the part after its "=": "--file=/etc/hosts" is judged by
        // "/etc/hosts", and an option without "=" is passed over.
        if (word.startsWith(u'-')) {
            const qsizetype equals = word.indexOf(u'=');
            if (equals < 0)
                continue;
            word = word.sliced(equals + 1);
        }
        if (word.isEmpty())
            continue;
        // The value of a variable isn't known here, so the path it would give cannot be judged.
        if (word.contains(variablePattern()))
            return false;
        // "~bob/x" is another user's home.
        if (word.startsWith(u'~') && word != QLatin1String("~") && !word.startsWith(QLatin1String("~/")))
            return false;
        // One path that needs approval is enough, whether it is the word as written or a file its
        // glob matches.
        for (const QString &path : expandCommandGlob(resolveWord(word, folder)))
            if (needsAccessApproval(path, folder))
                return false;
    }
    return true;
}

}  // namespace

const QStringList &destructiveCommands() {
    // The settings' ask list starts out as exactly the commands that can destroy work or rights.
    return AiSettings::defaultAskCommands();
}

bool commandMatchesAnyRule(const QString &command, const QStringList &rules) {
    std::vector<QStringList> ruleList;
    // Rules without words are dropped, and if none remain the command isn't split at all.
    for (const QString &rule : rules)
        if (QStringList words = ruleWords(rule); !words.isEmpty())
            ruleList.push_back(std::move(words));
    if (ruleList.empty())
        return false;
    for (const QString &segment : commandSegments(decodeAnsiCQuotes(joinContinuedLines(command)))) {
        // The segment ends up in the form ruleWords gives, the same as the rules, so that the two
        // can be compared word by word.
        const QStringList words = ruleWords(plainWords(segment).join(u' '));
        for (const QStringList &rule : ruleList)
            if (containsRun(words, rule))
                return true;
    }
    return false;
}

bool commandNeedsApproval(const QString &command, const CommandApprovalInput &input) {
    // Comes before the auto-run test, so a command on the ask list needs approval even when
    // auto-run is on.
    if (commandMatchesAnyRule(command, input.askRules))
        return true;
    if (input.autoRun)
        return false;
    const QString joined = joinContinuedLines(command);
    std::vector<QStringList> segments;
    for (const QString &segment : commandSegments(joined))
        if (QStringList words = plainWords(segment); !words.isEmpty())
            segments.push_back(std::move(words));
    // A command with no words left gives nothing to compare with the allow lists, so it is asked
    // about. The pattern is tested on the whole command, quoted text included.
    if (segments.empty() || joined.contains(unsafePattern()))
        return true;
    std::vector<QStringList> prefixes;
    // The allow lists go through plainWords like the command itself, so both sides have the same
    // form. A prefix that comes out empty is refused by startsWithWords.
    for (const QString &prefix : input.allowedPrefixes)
        prefixes.push_back(plainWords(prefix));
    QSet<QString> exact;
    for (const QString &allowed : input.allowedCommands)
        exact.insert(plainWords(allowed).join(u' '));
    // A single failing segment decides: with just "git status" allowed, "git status && make" asks
    // because of "make". Even a command allowed word for word still has its options and files
    // checked.
    for (const QStringList &words : segments) {
        bool allowed = exact.contains(words.join(u' '));
        for (size_t i = 0; !allowed && i < prefixes.size(); ++i)
            allowed = startsWithWords(words, prefixes[i]);
        if (!allowed || !hasNoUnsafeOptions(words) || !namesNoFileToAskFor(words, input.workingFolder))
            return true;
    }
    return false;
}

bool commandNamesPath(const QString &command, const std::optional<QString> &workingFolder,
                      const std::function<bool(const QString &path)> &holds) {
    // Strips a redirection written against its file, so "2>err.log" is judged as "err.log". A word
    // that is nothing but the operator becomes empty and is passed over.
    static const QRegularExpression redirection(QStringLiteral("^\\d*[<>]+&?"));
    for (const QString &segment : commandSegments(joinContinuedLines(command))) {
        const std::optional<QStringList> words = shellWords(plainWords(segment).join(u' '));
        if (!words)
            continue;
        for (qsizetype i = 1; i < words->size(); ++i) {
            QString word = words->at(i);
            if (word.startsWith(u'-')) {
                const qsizetype equals = word.indexOf(u'=');
                // An option without a value becomes empty here and is dropped by the emptiness
                // test below.
                word = equals < 0 ? QString() : word.sliced(equals + 1);
            }
            word.remove(redirection);
            if (word.isEmpty())
                continue;
            // `holds` sees the pattern as written and then the files it matches, and the search
            // ends at the first one it accepts.
            for (const QString &path : expandCommandGlob(resolveWord(word, workingFolder)))
                if (holds(path))
                    return true;
        }
    }
    return false;
}

bool commandNamesSecretFile(const QString &command, const std::optional<QString> &workingFolder) {
    return commandNamesPath(command, workingFolder, [](const QString &path) { return looksSecret(path); });
}

// Gives none when no rule narrow enough comes out: for several commands in one, for redirections
// and substitutions, for words that cannot be read, and for commands that match the destructive
// list.
std::optional<QString> suggestedAllowRule(const QString &command) {
    static const QRegularExpression plainWord(QStringLiteral("^[A-Za-z0-9_@+:-]+$"));
    if (hasSeparator(command) || command.contains(unsafePattern()))
        return std::nullopt;
    const std::optional<QStringList> words = shellWords(plainWords(command).join(u' '));
    if (!words || words->isEmpty() || commandMatchesAnyRule(command, destructiveCommands()))
        return std::nullopt;
    const auto runner = runnerCommands().find(words->first());
    const bool runnerWithSubcommand =
        runner != runnerCommands().end() && words->size() > 1 && runner->second.contains(words->at(1));
    // The number of words to keep at most: "npm run build --prod" gives "npm run build", "git
    // status -s" gives "git status", and "ls -la" gives "ls".
    const qsizetype keep = runnerWithSubcommand ? 3 : twoWordTools().contains(words->first()) ? 2 : 1;
    QStringList taken;
    for (qsizetype i = 0; i < keep && i < words->size(); ++i) {
        const QString &word = words->at(i);
        // Stops at the first option or word with other characters, such as a slash or a dot, so
        // the rule holds no paths: "php index.php" leaves "php", which is then refused as a lone
        // interpreter.
        if (word.startsWith(u'-') || !plainWord.match(word).hasMatch())
            break;
        taken.append(word);
    }
    if (taken.isEmpty() || (taken.size() == 1 && noRuleCommands().contains(taken.first())))
        return std::nullopt;
    // The runner's third word was absent or not plain, as in "go run ./cmd"; the rule "go run"
    // would allow any program to be run.
    if (taken.size() == 2 && runnerWithSubcommand)
        return std::nullopt;
    return taken.join(u' ');
}

}  // namespace pelto::permissions
