#include "shared/core/json.h"
#include "shared/core/json_in_place.h"

#include <simdjson.h>

#include <unordered_map>
#include <utility>
#include <vector>

#include "shared/core/parallel_for.h"

namespace pelto {

namespace {

namespace dom = simdjson::dom;

// Documents up to this size are parsed by one parser and buffer kept per thread, so the stream of
// small events a model answer brings costs no allocation beyond the tree itself. A larger
// document gets a parser of its own: the parser needs about fourteen bytes per input byte, which
// no thread should keep after reading one long chat.
constexpr size_t kReusedCapacity = 64 * 1024;

// Up to this many keys an object looks for an earlier equal key by walking its fields, as the
// ordered map does on insertion; wider objects index their keys so a huge object stays linear.
constexpr size_t kLinearKeyCount = 16;

// Containers nest at most this deep. The JSON library's own parser took any depth, but copying,
// comparing and writing a tree are recursive and run out of stack long before that parser would.
// The fast parser counts the document itself as one more level.
constexpr size_t kMaxNesting = 1024;
constexpr size_t kParserDepth = kMaxNesting + 1;

static_assert(size_t(jsonReadAhead) >= simdjson::SIMDJSON_PADDING);

// Building the tree takes several times what the parse does, and the items of an array are built
// apart from each other, so in a large document (a long chat's one line, say) a long array's items
// are built on several threads. Only the thread that parsed fans out, once: the threads it starts
// build their items alone, and the parsing thread builds its share of them alone too.
constexpr size_t kFanOutDocumentBytes = 1024 * 1024;
constexpr size_t kFanOutItems = 256;
constexpr size_t kItemsPerThread = 512;
constexpr size_t kMostTreeThreads = 8;
thread_local bool mayFanOut = false;

class FanOutAllowed {
public:
    explicit FanOutAllowed(bool allowed) : before_(std::exchange(mayFanOut, allowed)) {}
    ~FanOutAllowed() { mayFanOut = before_; }
    FanOutAllowed(const FanOutAllowed &) = delete;
    FanOutAllowed &operator=(const FanOutAllowed &) = delete;

private:
    bool before_;
};

Json treeOf(dom::element element);

// An object keeps one entry per key, in the place the key first appeared, holding the value it
// was given last: what the JSON library's own parser does with a repeated key.
Json objectOf(dom::object fields) {
    Json json = Json::object();
    auto &map = json.get_ref<Json::object_t &>();
    auto &entries = static_cast<Json::object_t::Container &>(map);
    const size_t count = fields.size();
    entries.reserve(count);
    if (count <= kLinearKeyCount) {
        for (const dom::key_value_pair field : fields) {
            Json value = treeOf(field.value);
            auto [at, added] = map.emplace(field.key, std::move(value));
            if (!added)
                at->second = std::move(value);
        }
        return json;
    }
    // The keys point into the parser's string buffer, which lives until the next parse.
    std::unordered_map<std::string_view, size_t> places;
    places.reserve(count);
    for (const dom::key_value_pair field : fields) {
        Json value = treeOf(field.value);
        auto [at, added] = places.emplace(field.key, entries.size());
        if (added)
            entries.emplace_back(field.key, std::move(value));
        else
            entries[at->second].second = std::move(value);
    }
    return json;
}

Json arrayOnThreads(dom::array items) {
    std::vector<dom::element> elements;
    elements.reserve(items.size());
    for (const dom::element item : items)
        elements.push_back(item);
    const size_t count = elements.size();
    Json json = Json::array();
    auto &out = json.get_ref<Json::array_t &>();
    out.resize(count);
    const FanOutAllowed once(false);
    const size_t threads = std::min({coreCount(), kMostTreeThreads, count / kItemsPerThread + 1});
    parallelForThrowing(count, threads, [&](size_t i) { out[i] = treeOf(elements[i]); });
    return json;
}

Json arrayOf(dom::array items) {
    if (mayFanOut && items.size() >= kFanOutItems)
        return arrayOnThreads(items);
    Json json = Json::array();
    auto &out = json.get_ref<Json::array_t &>();
    out.reserve(items.size());
    for (const dom::element item : items)
        out.push_back(treeOf(item));
    return json;
}

Json treeOf(dom::element element) {
    switch (element.type()) {
    case dom::element_type::OBJECT:
        return objectOf(element.get_object().value_unsafe());
    case dom::element_type::ARRAY:
        return arrayOf(element.get_array().value_unsafe());
    case dom::element_type::STRING:
        return Json(std::string(element.get_string().value_unsafe()));
    case dom::element_type::INT64: {
        // A number written without a sign is unsigned in the tree, as the JSON library's own parser
        // makes it; only negative ones are signed.
        const int64_t value = element.get_int64().value_unsafe();
        return value >= 0 ? Json(static_cast<uint64_t>(value)) : Json(value);
    }
    case dom::element_type::UINT64:
        return Json(element.get_uint64().value_unsafe());
    case dom::element_type::DOUBLE:
        return Json(element.get_double().value_unsafe());
    case dom::element_type::BOOL:
        return Json(element.get_bool().value_unsafe());
    case dom::element_type::NULL_VALUE:
        break;
    }
    return Json(nullptr);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether an integer written with these digits (its sign apart) is too large for the 64-bit type
// that holds it: unsigned for a positive number, signed for a negative one.
bool beyond64Bits(std::string_view digits, bool negative) {
    const std::string_view limit =
        negative ? std::string_view("9223372036854775808") : std::string_view("18446744073709551615");
    return digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit);
}

// The text with ".0" after every integer outside strings that no 64-bit integer holds, or nothing
// when it has none. The fast parser refuses such integers, where the tree has always held them as
// the nearest double; written as decimals they parse to that same double.
std::optional<std::string> withBigIntegersAsDecimals(std::string_view text) {
    std::string out;
    size_t copied = 0;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\')
                    ++i;
            ++i;
            continue;
        }
        if (c != '-' && !isDigit(c)) {
            ++i;
            continue;
        }
        const size_t start = i;
        const bool negative = c == '-';
        if (negative)
            ++i;
        const size_t digitsStart = i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        const std::string_view digits = text.substr(digitsStart, i - digitsStart);
        const bool decimal = i < text.size() && (text[i] == '.' || text[i] == 'e' || text[i] == 'E');
        while (i < text.size() && (isDigit(text[i]) || text[i] == '.' || text[i] == 'e' || text[i] == 'E' ||
                                   text[i] == '+' || text[i] == '-'))
            ++i;
        if (decimal || !beyond64Bits(digits, negative))
            continue;
        out.append(text.substr(copied, start + (negative ? 1 : 0) + digits.size() - copied));
        out.append(".0");
        copied = digitsStart + digits.size();
    }
    if (copied == 0)
        return std::nullopt;
    out.append(text.substr(copied));
    return out;
}

// This thread's parser, made ready for documents up to the shared size; nullptr when the memory
// for it could not be had.
dom::parser *threadParser() {
    thread_local dom::parser parser;
    thread_local const bool ready = parser.allocate(kReusedCapacity, kParserDepth) == simdjson::SUCCESS;
    return ready ? &parser : nullptr;
}

// Parses with this thread's parser, or one of its own for a large document; `out` holds the tree
// when it succeeds.
simdjson::error_code parseInto(std::string_view text, Json &out, bool readAheadFollows) {
    dom::parser own;
    dom::parser *parser = text.size() <= kReusedCapacity ? threadParser() : nullptr;
    if (!parser) {
        if (const simdjson::error_code error = own.allocate(text.size(), kParserDepth))
            return error;
        parser = &own;
    }
    // The parser reads a little past the end of its input, so unless the caller has room there it
    // copies the text into a buffer of its own with room after it (kept with the parser): the
    // caller's allocation may end right where the text does.
    dom::element root;
    const simdjson::error_code error = parser->parse(text.data(), text.size(), !readAheadFollows).get(root);
    if (!error) {
        const FanOutAllowed fanOut(text.size() >= kFanOutDocumentBytes);
        out = treeOf(root);
    }
    return error;
}

// The part of the text the JSON library's own parser read, which takes a zero byte for the end of
// the input: a file with zeros after its document, as a crash can leave it, still reads.
std::string_view textBeforeZero(std::string_view text) {
    const size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

std::optional<Json> parseText(QByteArrayView text, bool readAheadFollows) {
    std::string_view view(text.data(), static_cast<size_t>(text.size()));
    // A byte order mark is skipped, as the JSON library's own parser does; the fast parser would
    // refuse it.
    if (view.starts_with("\xEF\xBB\xBF"))
        view.remove_prefix(3);
    if (view.empty())
        return std::nullopt;
    Json tree;
    simdjson::error_code error = parseInto(view, tree, readAheadFollows);
    // The fast parser refuses every zero byte, so only a text it refused is looked at again.
    if (error)
        if (const std::string_view beforeZero = textBeforeZero(view); beforeZero.size() != view.size()) {
            view = beforeZero;
            error = parseInto(view, tree, readAheadFollows);
        }
    if (error == simdjson::NUMBER_ERROR)
        if (const std::optional<std::string> widened = withBigIntegersAsDecimals(view))
            error = parseInto(*widened, tree, false);
    if (error)
        return std::nullopt;
    return std::optional<Json>(std::move(tree));
}

}  // namespace

std::optional<Json> parseJson(QByteArrayView text) { return parseText(text, false); }

std::optional<Json> parseJsonInPlace(QByteArrayView text) { return parseText(text, true); }

QByteArray toJsonBytes(const Json &json, int indent) {
    const std::string text = json.dump(indent, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace pelto
