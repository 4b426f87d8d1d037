#include "agent/tools/grep_matcher.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <cstring>
#include <pcre2.h>

namespace pelto::tools {

namespace {

// Characters that mean something in an expression; a pattern without any (and without line ends,
// which never match within one line) is searched as plain bytes.
bool plainText(const QString &pattern) {
    static const QString special = QStringLiteral("\\^$.|?*+()[]{}\r\n");
    for (const QChar c : pattern) {
        if (special.contains(c))
            return false;
    }
    return !pattern.isEmpty();
}

bool isQuantifier(QChar c) { return c == u'*' || c == u'+' || c == u'?' || c == u'{'; }

}  // namespace

QByteArray requiredLiteral(const QString &pattern) {
    if (pattern.contains(u'|'))
        return {};
    // An inline option such as "(?i)" changes how the rest matches; only look-arounds and plain
    // groups are understood here.
    for (qsizetype at = pattern.indexOf(QStringLiteral("(?")); at >= 0;
         at = pattern.indexOf(QStringLiteral("(?"), at + 2)) {
        if (at + 2 >= pattern.size() || !QStringLiteral("=!:<").contains(pattern[at + 2]))
            return {};
    }
    QString best;
    QString run;
    int depth = 0;
    const auto endRun = [&] {
        if (run.toUtf8().size() > best.toUtf8().size())
            best = run;
        run.clear();
    };
    const qsizetype size = pattern.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = pattern[i];
        const bool quantified = i + 1 < size && isQuantifier(pattern[i + 1]);
        if (c == u'\\') {
            if (i + 1 >= size)
                return {};
            const QChar escaped = pattern[i + 1];
            ++i;
            // A letter or digit after "\\" is a class, an anchor, a reference or a code; other
            // characters stand for themselves.
            const bool plain = !escaped.isLetterOrNumber() && escaped.unicode() < 128;
            const bool escapedQuantified = i + 1 < size && isQuantifier(pattern[i + 1]);
            if (depth == 0 && plain && !escapedQuantified) {
                run += escaped;
                continue;
            }
            endRun();
            if (!plain) {
                // What follows such an escape may be its argument (\u0041, \x41, \p{Greek},
                // \k<name>, \12): passed over with any letters and digits after it.
                if (i + 1 < size && (pattern[i + 1] == u'{' || pattern[i + 1] == u'<')) {
                    const qsizetype close = pattern.indexOf(pattern[i + 1] == u'{' ? u'}' : u'>', i + 1);
                    i = close < 0 ? size : close;
                }
                while (i + 1 < size && pattern[i + 1].unicode() < 128 && pattern[i + 1].isLetterOrNumber())
                    ++i;
            }
            continue;
        }
        if (c == u'[') {
            endRun();
            qsizetype j = i + 1;
            if (j < size && pattern[j] == u'^')
                ++j;
            if (j < size && pattern[j] == u']')
                ++j;
            while (j < size && pattern[j] != u']')
                j += pattern[j] == u'\\' ? 2 : 1;
            i = j;
            continue;
        }
        if (c == u'(') {
            endRun();
            ++depth;
            continue;
        }
        if (c == u')') {
            endRun();
            depth = std::max(0, depth - 1);
            continue;
        }
        if (c == u'.' || c == u'^' || c == u'$' || isQuantifier(c) || c == u'}' || c.isSurrogate() || depth > 0 ||
            quantified) {
            endRun();
            continue;
        }
        run += c;
    }
    endRun();
    const QByteArray bytes = best.toUtf8();
    return bytes.size() >= 3 ? bytes : QByteArray();
}

bool GrepMatcher::mayMatch(QByteArrayView text) const {
    if (required_.isEmpty())
        return true;
    return ::memmem(text.data(), size_t(text.size()), required_.constData(), size_t(required_.size())) != nullptr;
}

struct GrepMatcher::Engine {
    pcre2_code *code = nullptr;
    pcre2_match_data *matchData = nullptr;
    pcre2_match_context *matchContext = nullptr;
    pcre2_jit_stack *jitStack = nullptr;

    ~Engine() {
        pcre2_jit_stack_free(jitStack);
        pcre2_match_context_free(matchContext);
        pcre2_match_data_free(matchData);
        pcre2_code_free(code);
    }
};

std::unique_ptr<GrepMatcher> GrepMatcher::compile(const QString &pattern, const GrepPatternOptions &options,
                                                  QString *errorMessage) {
    std::unique_ptr<GrepMatcher> matcher(new GrepMatcher);
    if (!options.ignoreCase && !options.multiline && plainText(pattern)) {
        matcher->literal_ = pattern.toUtf8();
        return matcher;
    }
    auto engine = std::make_unique<Engine>();
    // As JavaScript reads a pattern: its escapes (\uHHHH, \xHH), "[^]" for any character, a
    // reference to a group that took nothing matching nothing, and no Unicode classes (\w and \d
    // stay ASCII).
    uint32_t flags = PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF |
                     PCRE2_MULTILINE | PCRE2_NEVER_BACKSLASH_C;
    if (options.ignoreCase)
        flags |= PCRE2_CASELESS;
    if (options.multiline)
        flags |= PCRE2_DOTALL;
    pcre2_compile_context *compileContext = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(compileContext, PCRE2_NEWLINE_ANYCRLF);
    const QByteArray bytes = pattern.toUtf8();
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    engine->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(bytes.constData()), PCRE2_SIZE(bytes.size()), flags,
                                 &errorCode, &errorOffset, compileContext);
    pcre2_compile_context_free(compileContext);
    if (engine->code == nullptr) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(errorCode, message, sizeof message);
        if (errorMessage != nullptr)
            *errorMessage = QString::fromUtf8(reinterpret_cast<const char *>(message));
        return nullptr;
    }
    // Without the just-in-time compiler (unsupported machine) the interpreter runs the same pattern.
    pcre2_jit_compile(engine->code, PCRE2_JIT_COMPLETE);
    engine->matchData = pcre2_match_data_create_from_pattern(engine->code, nullptr);
    engine->matchContext = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(engine->matchContext, options.matchLimit);
    // A deeply nested pattern needs more than the default stack; past this it fails like the limit.
    engine->jitStack = pcre2_jit_stack_create(64 * 1024, 4 * 1024 * 1024, nullptr);
    pcre2_jit_stack_assign(engine->matchContext, nullptr, engine->jitStack);
    if (engine->matchData == nullptr || engine->matchContext == nullptr)
        throw std::bad_alloc();
    matcher->engine_ = std::move(engine);
    if (!options.ignoreCase)
        matcher->required_ = requiredLiteral(pattern);
    return matcher;
}

GrepMatcher::~GrepMatcher() = default;

GrepMatcher::Outcome GrepMatcher::find(QByteArrayView subject, qsizetype from, GrepMatchSpan &span) const {
    if (from > subject.size())
        return Outcome::none;
    if (!literal_.isEmpty()) {
        const void *hit = ::memmem(subject.data() + from, size_t(subject.size() - from), literal_.constData(),
                                   size_t(literal_.size()));
        if (hit == nullptr)
            return Outcome::none;
        span.start = static_cast<const char *>(hit) - subject.data();
        span.end = span.start + literal_.size();
        return Outcome::found;
    }
    const int result =
        pcre2_match(engine_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), PCRE2_SIZE(subject.size()),
                    PCRE2_SIZE(from), PCRE2_NO_UTF_CHECK, engine_->matchData, engine_->matchContext);
    if (result >= 0) {
        const PCRE2_SIZE *offsets = pcre2_get_ovector_pointer(engine_->matchData);
        span.start = qsizetype(offsets[0]);
        span.end = qsizetype(offsets[1]);
        return Outcome::found;
    }
    if (result == PCRE2_ERROR_NOMATCH)
        return Outcome::none;
    // The match bound, the depth bound and a full just-in-time stack all mean the same: this
    // pattern takes too much work on this text.
    return Outcome::limitReached;
}

}  // namespace pelto::tools
