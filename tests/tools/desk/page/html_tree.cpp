// The strict reader of the desk's page (see html_tree.h).
#include "html_tree.h"

#include <algorithm>
#include <array>

namespace pagetest {

namespace {

// Every element that the page writes; anything else was not written by the page.
constexpr std::array<std::string_view, 42> kElements = {
    "html", "head",   "meta",       "title",   "style", "body",  "header", "h1",   "h2", "h3",      "p",
    "nav",  "a",      "main",       "section", "dl",    "div",   "dt",     "dd",   "ul", "li",      "strong",
    "em",   "span",   "table",      "thead",   "tbody", "tfoot", "tr",     "th",   "td", "details", "summary",
    "code", "figure", "figcaption", "svg",     "g",     "rect",  "text",   "line", "br",
};
// Elements without content, written as <meta ...> or <br>.
constexpr std::array<std::string_view, 2> kVoid = {"meta", "br"};
// The drawing's empty elements, written as <rect .../>.
constexpr std::array<std::string_view, 2> kSelfClosing = {"rect", "line"};

// The match is exact and case-sensitive, so "P" is not found in a table that holds "p". The
// array's length is deduced, which lets one function search tables of different sizes.
template <std::size_t N>
bool In(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A recursive-descent reader with one cursor, `at`. Its methods move the cursor past what they
// accept, and on a failure they return false up the call chain, so the first error is the one
// reported. `page` is a view: the text it points to must outlive the reader.
struct Reader {
    std::string_view page;
    std::size_t at = 0;
    std::string error;

    // Returns false so that a caller can fail in one statement. The offset is the cursor's place
    // when the rule broke, counted from the start of the whole page, the doctype line included.
    bool Fail(const std::string& why) {
        error = why + " at byte " + std::to_string(at);
        return false;
    }

    // Decodes text up to the first of `stops` (or the end); false on a stray reference
    // or a '>' outside a tag.
    bool Decode(std::string_view stops, std::string& out) {
        static constexpr std::pair<std::string_view, char> kReferences[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
        // The stop character is left unread, and reaching the end of the page also counts as
        // success, so a caller that needs a certain stop has to check for it. A '>' is refused in
        // attribute values too, since they are decoded here as well.
        while (at < page.size() && stops.find(page[at]) == std::string_view::npos) {
            const char c = page[at];
            if (c == '>') return Fail("a '>' in text");
            if (c != '&') {
                out += c;
                ++at;
                continue;
            }
            bool known = false;
            for (const auto& [reference, character] : kReferences) {
                // Near the end of the page substr gives a shorter piece, which equals no
                // reference. Decoding is a single pass: "&amp;lt;" becomes "&lt;", because the
                // cursor has moved past "&amp;" and the '&' it produced is not looked at again.
                if (page.substr(at, reference.size()) == reference) {
                    out += character;
                    at += reference.size();
                    known = true;
                    break;
                }
            }
            if (!known) return Fail("a '&' that starts none of the page's references");
        }
        return true;
    }

    bool Name(std::string& name) {
        const std::size_t start = at;
        const auto name_char = [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        };
        while (at < page.size() && name_char(page[at])) {
            ++at;
        }
        name = std::string(page.substr(start, at - start));
        return !name.empty() || Fail("a name expected");
    }

    // An element whose '<' is at `at`, with its content and its end tag.
    bool Element(Node& parent) {
        // Content calls this at a '<' that does not begin "</", so the name should follow
        // directly; "< p>" fails in Name.
        ++at;
        Node node;
        if (!Name(node.tag)) return false;
        if (!In(kElements, node.tag)) return Fail("an element the page does not write: <" + node.tag + ">");
        bool closed = false;
        while (true) {
            if (at >= page.size()) return Fail("a tag left open");
            if (page[at] == '>') {
                ++at;
                break;
            }
            if (page.substr(at, 2) == "/>") {
                // Checked against its own table: "<br/>" is refused although br has no content. A
                // rect ended by a plain '>' is read on as an element with content and then needs
                // "</rect>".
                if (!In(kSelfClosing, node.tag)) return Fail("<" + node.tag + "/> closed in its tag");
                at += 2;
                closed = true;
                break;
            }
            // Exactly one space goes before an attribute. With two spaces, or with a space before
            // '>', Name finds no name character and fails.
            if (page[at] != ' ') return Fail("a space expected before an attribute");
            ++at;
            std::string name;
            if (!Name(name)) return false;
            std::string value;
            if (page.substr(at, 2) == "=\"") {
                at += 2;
                // Stopping at '<' as well as at the quote makes a raw '<' inside a value an error:
                // the cursor then stands on something other than '"' and the next check fails.
                if (!Decode("\"<", value)) return false;
                if (at >= page.size() || page[at] != '"') return Fail("an attribute value left open");
                ++at;
            } else {
                return Fail("attribute " + name + " without a quoted value");
            }
            node.attributes.emplace_back(name, value);
        }
        if (!closed && !In(kVoid, node.tag)) {
            if (node.tag == "style") {
                // Style content is taken as raw bytes up to its end tag. Decode would refuse a '>'
                // in a selector and would turn references into characters.
                const std::size_t end = page.find("</style>", at);
                if (end == std::string_view::npos) return Fail("<style> left open");
                Node text;
                text.text = std::string(page.substr(at, end - at));
                node.children.push_back(text);
                at = end;
            } else if (!Content(node)) {
                return false;
            }
            const std::string end_tag = "</" + node.tag + ">";
            // Content stops at whichever end tag comes first, and the match is checked here. For
            // "<p><em>x</p>" the em element finds "</p>" where "</em>" is due, and the parse
            // fails.
            if (page.substr(at, end_tag.size()) != end_tag)
                return Fail("<" + node.tag + "> not closed by " + end_tag);
            at += end_tag.size();
        }
        parent.children.push_back(std::move(node));
        return true;
    }

    // Texts and elements up to an end tag or the end of the page.
    bool Content(Node& parent) {
        // Each turn uses up at least one byte or fails, because a text starts at a character other
        // than '<'; hence no empty text nodes arise here. The end tag is left for Element to
        // check, or for ParsePage at the top level.
        while (at < page.size() && page.substr(at, 2) != "</") {
            if (page[at] == '<') {
                if (!Element(parent)) return false;
                continue;
            }
            Node text;
            if (!Decode("<", text.text)) return false;
            parent.children.push_back(std::move(text));
        }
        return true;
    }
};

void Collect(const Node& node, std::string_view tag, std::string_view css_class,
             std::vector<const Node*>& found) {
    // A node is added before its children are visited, which gives document order, and matches
    // nested in a match are found too. The pointers lead into the tree and hold while it is
    // neither changed nor destroyed.
    if (node.tag == tag && (css_class.empty() || node.HasClass(css_class))) found.push_back(&node);
    for (const Node& child : node.children) Collect(child, tag, css_class, found);
}

}  // namespace

const std::string* Node::Attribute(std::string_view name) const {
    for (const auto& [key, value] : attributes) {
        if (key == name) return &value;
    }
    return nullptr;
}

bool Node::HasClass(std::string_view name) const {
    const std::string* classes = Attribute("class");
    if (classes == nullptr) return false;
    std::size_t from = 0;
    while (from <= classes->size()) {
        // Without a further space, find gives npos and min turns it into the length. For "bar neg"
        // the pieces are 0 to 3 and 4 to 7; then `from` is 8, past the size of 7, and the loop
        // ends.
        const std::size_t end = std::min(classes->find(' ', from), classes->size());
        if (std::string_view(*classes).substr(from, end - from) == name) return true;
        from = end + 1;
    }
    return false;
}

std::string Node::Text() const {
    if (tag.empty()) return text;
    if (tag == "br") return "|";
    std::string all;
    // Texts are joined with nothing between them, so a status word and the shop name after it read
    // as one run, as in "damagednorth-01".
    for (const Node& child : children) all += child.Text();
    return all;
}

bool ParsePage(std::string_view page, Node& document, std::string& error) {
    constexpr std::string_view kDoctype = "<!DOCTYPE html>\n";
    if (page.substr(0, kDoctype.size()) != kDoctype) {
        error = "the page does not begin with <!DOCTYPE html>";
        return false;
    }
    Reader reader{.page = page, .at = kDoctype.size(), .error = {}};
    document = Node{};
    if (!reader.Content(document)) {
        error = reader.error;
        return false;
    }
    // Content returns true at the end of the page or at a "</", so bytes left over here mean an
    // end tag that no open element claimed. Fail is called for its message and offset.
    if (reader.at != page.size()) {
        reader.Fail("an end tag without its element");
        error = reader.error;
        return false;
    }
    // Top-level texts are not counted, so a line break after "</html>" is accepted. The FindAll
    // below searches the whole tree and so also refuses an <html> nested in another.
    const auto elements = std::count_if(document.children.begin(), document.children.end(),
                                        [](const Node& n) { return !n.tag.empty(); });
    if (elements != 1 || FindAll(document, "html").size() != 1) {
        error = "the page is not one <html> element";
        return false;
    }
    return true;
}

std::vector<const Node*> FindAll(const Node& root, std::string_view tag, std::string_view css_class) {
    std::vector<const Node*> found;
    Collect(root, tag, css_class, found);
    return found;
}

// Searches depth first, starting with root itself, and returns the first match in document order.
const Node* FindId(const Node& root, std::string_view id) {
    if (const std::string* value = root.Attribute("id"); value != nullptr && *value == id) return &root;
    for (const Node& child : root.children) {
        if (const Node* found = FindId(child, id)) return found;
    }
    return nullptr;
}

}  // namespace pagetest
