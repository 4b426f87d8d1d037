/*
 * Expands shell globs against the folders on disk. expandCommandGlob walks a path from left to
 * right with a growing set of candidate paths: plain components are appended as text, while a
 * component with glob characters is compiled once and matched against the names in each candidate
 * folder it lists. Compiling and matching are separate steps, and a component that fails to
 * compile is taken to match whatever name it meets.
 */
#include "agent/permissions/command_glob.h"

#include <QFile>
#include <dirent.h>

namespace pelto::permissions {

namespace {

bool hasGlobCharacter(QStringView text) {
    for (const QChar c : text)
        if (c == u'*' || c == u'?' || c == u'[')
            return true;
    return false;
}

// One element of a compiled component: a literal character, any one character, any run, or a
// class of characters and ranges.
struct GlobElement {
    // `character` has a meaning for `literal`, and `negated` and `ranges` for `set`; the other
    // kinds leave them unused.
    enum class Kind { literal, one, run, set } kind;
    QChar character;
    bool negated = false;
    std::vector<std::pair<char16_t, char16_t>> ranges = {};
};

// The component as elements, or none when a class holds a reversed range.
std::optional<std::vector<GlobElement>> compile(const QString &component) {
    std::vector<GlobElement> elements;
    for (qsizetype i = 0; i < component.size(); ++i) {
        const QChar c = component[i];
        if (c == u'*') {
            // Stars in a row collapse into one run, since a second one would match nothing new.
            if (elements.empty() || elements.back().kind != GlobElement::Kind::run)
                elements.push_back({GlobElement::Kind::run, {}});
            continue;
        }
        if (c == u'?') {
            elements.push_back({GlobElement::Kind::one, {}});
            continue;
        }
        // The search starts two characters on, so a "]" straight after the "[" belongs to the
        // class: in "[]a]" the close is at index 3. A "[" with no close is an ordinary character.
        const qsizetype close = c == u'[' ? component.indexOf(u']', i + 2) : -1;
        if (close < 0) {
            elements.push_back({GlobElement::Kind::literal, c});
            continue;
        }
        GlobElement set{GlobElement::Kind::set, {}};
        qsizetype j = i + 1;
        if (component[j] == u'!') {
            set.negated = true;
            ++j;
        }
        for (; j < close; ++j) {
            const char16_t from = component[j].unicode();
            // A range needs an end before the closing bracket. "[a-c]" gives one range from a to
            // c, while in "[a-]" the dash fails this test and both characters are stored as ranges
            // of one.
            if (j + 2 < close && component[j + 1] == u'-') {
                const char16_t to = component[j + 2].unicode();
                if (to < from)
                    return std::nullopt;
                set.ranges.emplace_back(from, to);
                j += 2;
            } else {
                set.ranges.emplace_back(from, from);
            }
        }
        elements.push_back(std::move(set));
        // Leaves the index on the "]", which the loop's own increment then passes.
        i = close;
    }
    return elements;
}

bool matchesOne(const GlobElement &element, QChar c) {
    switch (element.kind) {
    case GlobElement::Kind::literal:
        return element.character == c;
    case GlobElement::Kind::one:
        return true;
    case GlobElement::Kind::set: {
        bool inside = false;
        for (const auto &[from, to] : element.ranges)
            inside = inside || (c.unicode() >= from && c.unicode() <= to);
        return inside != element.negated;
    }
    // Runs are handled in matches() before this is called, so they count as no match for a single
    // character.
    case GlobElement::Kind::run:
        break;
    }
    return false;
}

// Iterative matching with one back-track point per run, linear in practice.
bool matches(const std::vector<GlobElement> &elements, QStringView name) {
    size_t e = 0;
    qsizetype n = 0;
    size_t runElement = SIZE_MAX;
    qsizetype runName = 0;
    while (n < name.size()) {
        // A run first matches nothing; its place is noted so that it can be stretched later.
        if (e < elements.size() && elements[e].kind == GlobElement::Kind::run) {
            runElement = e++;
            runName = n;
        } else if (e < elements.size() && matchesOne(elements[e], name[n])) {
            ++e;
            ++n;
        } else if (runElement != SIZE_MAX) {
            // Lets the latest run take one more character and retries what follows it. With "*ab"
            // on "aab", the "b" fails at index 1, the run takes the first "a", and "ab" then
            // matches from index 1.
            e = runElement + 1;
            n = ++runName;
        } else {
            return false;
        }
    }
    // Runs left over at the end may match nothing, as in "a*" on "a".
    while (e < elements.size() && elements[e].kind == GlobElement::Kind::run)
        ++e;
    return e == elements.size();
}

// The names in a folder, without "." and "..", or nothing when it cannot be listed.
QStringList namesIn(const QString &folder) {
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        // Compares up to the end of the name, so ".git" and "..." are kept.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        names.append(QFile::decodeName(name));
    }
    ::closedir(dir);
    return names;
}

}  // namespace

bool globComponentMatches(const QString &component, const QString &name) {
    const std::optional<std::vector<GlobElement>> elements = compile(component);
    return !elements || matches(*elements, name);
}

QStringList expandCommandGlob(const QString &path) {
    if (!hasGlobCharacter(path))
        return {path};
    const QStringList components = path.split(u'/');
    QStringList candidates{components.first()};
    for (qsizetype i = 1; i < components.size(); ++i) {
        const QString &component = components[i];
        if (component.isEmpty())
            continue;
        // Nothing checks that the extended path exists; if it doesn't, a later listing of it finds
        // no names.
        if (!hasGlobCharacter(component)) {
            for (QString &candidate : candidates)
                candidate += u'/' + component;
            continue;
        }
        const std::optional<std::vector<GlobElement>> elements = compile(component);
        const bool showHidden = component.startsWith(u'.');
        QStringList next;
        for (const QString &candidate : candidates) {
            // The limit counts the paths from all candidates together, and testing it here also
            // avoids opening the remaining folders.
            if (next.size() >= mostGlobPaths)
                break;
            for (const QString &name : namesIn(candidate.isEmpty() ? QStringLiteral("/") : candidate)) {
                if (next.size() >= mostGlobPaths)
                    break;
                if (name.startsWith(u'.') && !showHidden)
                    continue;
                if (!elements || matches(*elements, name))
                    next.append(candidate + u'/' + name);
            }
        }
        // One component without a match ends the expansion, and the path stands as written.
        if (next.isEmpty())
            return {path};
        candidates = std::move(next);
    }
    return QStringList{path} + candidates;
}

}  // namespace pelto::permissions
