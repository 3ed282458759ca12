/*
 * Parses the program's text tables for menus, strings, toolbars, accelerators, dialogs and
 * cursors, and answers lookups in them by id. Each parser has its text cut into lines of tokens,
 * walks them through a Reader and appends finished entries and error messages to a ParseResult.
 * The first lookup runs Loaded, which registers the embedded files, parses them once and moves the
 * entries into maps, where the first of two equal ids wins. A faulty line is reported and reading
 * goes on. The maps do not change after that, so pointers from the lookups stay valid while the
 * program runs.
 */
#include "platform/widgets/ResourceTables.h"

#include "platform/core/Text.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

#include <QFile>
#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void RegisterHelmoraResources()
{
    // Resources in a static library are not registered by themselves, because the linker may drop
    // their initialiser; the macro refers to it and runs it.
    Q_INIT_RESOURCE(helmora);
}

namespace pf::res {

namespace {

// The quoted flag keeps texts apart from keywords and numbers: "end" in quotes is a text and does
// not close a block. An empty quoted text is still a token.
struct Token {
    bool quoted = false;
    std::string text;
};

// One statement with its line number, counted from 1, for messages. Lines without tokens are
// dropped, so a Line from Tokenize has at least one.
struct Line {
    int number = 0;
    std::vector<Token> tokens;
};

// Splits a table file into statements; a malformed text (an open quote) is reported.
std::vector<Line> Tokenize(std::string_view text, std::string_view fileName,
                           std::vector<std::string>& errors)
{
    std::vector<Line> lines;
    int number = 0;
    std::size_t pos = 0;
    // The last line may lack its newline. A text that ends with one gives an extra empty line,
    // which has no tokens and is dropped; the break at the bottom then ends the loop.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        Line line;
        line.number = number;
        std::size_t i = 0;
        while (i < raw.size()) {
            const char c = raw[i];
            // The carriage return counts as a blank, so files with Windows line ends read the
            // same.
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
                continue;
            }
            // Starts a comment only where a token could begin: a#b is one word, and a # inside
            // quotes is part of the text.
            if (c == '#')
                break;
            Token token;
            if (c == '"') {
                token.quoted = true;
                ++i;
                bool closed = false;
                while (i < raw.size()) {
                    const char d = raw[i++];
                    if (d == '"') {
                        closed = true;
                        break;
                    }
                    // Knows \n, \t, \" and \\. A backslash before another character is kept as it
                    // stands, so \d stays two characters.
                    if (d == '\\' && i < raw.size()) {
                        const char e = raw[i];
                        if (e == 'n' || e == 't' || e == '"' || e == '\\') {
                            token.text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                            ++i;
                            continue;
                        }
                    }
                    token.text += d;
                }
                // A text cannot run over the line end. The unclosed one is reported, but what was
                // read of it stays as a token.
                if (!closed)
                    errors.push_back(pf::Format("%.*s:%d: unterminated text", int(fileName.size()),
                                                fileName.data(), number));
            } else {
                // A quote also ends a word, so ab"c" gives the word ab and the text c. The first
                // character is neither blank nor quote, so the loop always moves on.
                while (i < raw.size() && raw[i] != ' ' && raw[i] != '\t' && raw[i] != '\r' &&
                       raw[i] != '"')
                    token.text += raw[i++];
            }
            line.tokens.push_back(std::move(token));
        }
        if (!line.tokens.empty())
            lines.push_back(std::move(line));
        if (end == text.size())
            break;
    }
    return lines;
}

// Walks the lines forward, with no way back. The lines do not change after construction, so a
// reference from Next() stays good while later lines are read; callers use that to report a
// block's first line at its end. The file name and the error list must outlive the reader.
class Reader {
public:
    Reader(std::string_view text, std::string_view fileName, std::vector<std::string>& errors)
        : m_lines(Tokenize(text, fileName, errors)), m_file(fileName), m_errors(errors)
    {
    }

    bool AtEnd() const { return m_next >= m_lines.size(); }
    // Call it only while AtEnd() is false; there is no check here.
    const Line& Next() { return m_lines[m_next++]; }

    void Error(const Line& line, const std::string& what)
    {
        m_errors.push_back(pf::Format("%.*s:%d: %s", int(m_file.size()), m_file.data(), line.number,
                                      what.c_str()));
    }

    // A number token at index i; reports and gives nothing when it is not one.
    std::optional<std::int64_t> Number(const Line& line, std::size_t i, const char* what)
    {
        // A number in quotes counts as missing, just as a line that is too short does.
        if (i >= line.tokens.size() || line.tokens[i].quoted) {
            Error(line, pf::Format("missing %s", what));
            return std::nullopt;
        }
        std::optional<std::int64_t> value = pf::ParseInt(line.tokens[i].text);
        if (!value)
            Error(line, pf::Format("%s is not a number: %s", what, line.tokens[i].text.c_str()));
        return value;
    }

    std::optional<std::string> Text(const Line& line, std::size_t i, const char* what)
    {
        // The reverse of Number: a bare word here counts as missing text.
        if (i >= line.tokens.size() || !line.tokens[i].quoted) {
            Error(line, pf::Format("missing quoted %s", what));
            return std::nullopt;
        }
        return line.tokens[i].text;
    }

private:
    std::vector<Line> m_lines;
    std::size_t m_next = 0;
    std::string_view m_file;
    std::vector<std::string>& m_errors;
};

// False also when the line has no token i, so callers need not check the length first.
bool IsWord(const Line& line, std::size_t i, std::string_view word)
{
    return i < line.tokens.size() && !line.tokens[i].quoted && line.tokens[i].text == word;
}

// Reads the items of a popup up to its "end"; false when the file ends first.
bool ReadMenuItems(Reader& reader, std::vector<MenuItem>& items)
{
    while (!reader.AtEnd()) {
        const Line& line = reader.Next();
        if (IsWord(line, 0, "end"))
            return true;
        MenuItem item;
        if (IsWord(line, 0, "separator")) {
            item.kind = MenuItem::Kind::Separator;
            items.push_back(std::move(item));
            continue;
        }
        std::size_t options = 0;
        if (IsWord(line, 0, "item")) {
            // Both fields are read before either is tested, so a line with two faults reports
            // both. The bad item is left out and its neighbours are kept.
            auto id = reader.Number(line, 1, "item id");
            auto text = reader.Text(line, 2, "item text");
            if (!id || !text)
                continue;
            item.kind = MenuItem::Kind::Command;
            item.id = std::uint32_t(*id);
            item.text = *text;
            options = 3;
        } else if (IsWord(line, 0, "popup")) {
            auto text = reader.Text(line, 1, "popup text");
            if (!text)
                continue;
            item.kind = MenuItem::Kind::Popup;
            item.text = *text;
            options = 2;
        } else {
            reader.Error(line, "expected item, separator, popup or end");
            continue;
        }
        // Options follow the fixed fields: from token 3 after an id and a text, from token 2 after
        // a popup's text. key=Ctrl+S stores Ctrl+S, the part after the four characters of the
        // prefix. An unknown option is reported and the item stays.
        for (std::size_t i = options; i < line.tokens.size(); ++i) {
            const std::string& word = line.tokens[i].text;
            if (word == "grayed")
                item.grayed = true;
            else if (word.rfind("key=", 0) == 0)
                item.key = word.substr(4);
            else
                reader.Error(line, "unknown option " + word);
        }
        // The nested call reads the same reader up to the popup's own end, so depth is bounded by
        // the file alone. If the file runs out, each open popup reports its own first line on the
        // way back.
        if (item.kind == MenuItem::Kind::Popup && !ReadMenuItems(reader, item.items)) {
            reader.Error(line, "popup without end");
            return false;
        }
        items.push_back(std::move(item));
    }
    return false;
}

} // namespace

void ParseMenus(std::string_view text, std::string_view fileName, ParseResult& out)
{
    Reader reader(text, fileName, out.errors);
    while (!reader.AtEnd()) {
        const Line& line = reader.Next();
        if (!IsWord(line, 0, "menu")) {
            reader.Error(line, "expected menu");
            continue;
        }
        auto id = reader.Number(line, 1, "menu id");
        MenuTable table;
        // With a bad id the body is still read, so that its lines are not mistaken for menus; the
        // table is then dropped.
        table.id = id ? std::uint32_t(*id) : 0;
        if (!ReadMenuItems(reader, table.popups)) {
            reader.Error(line, "menu without end");
            // The file has run out at this point. Unlike an accelerator table or a dialog, a menu
            // without its end is not kept.
            break;
        }
        if (id)
            out.menus.push_back(std::move(table));
    }
}

void ParseStrings(std::string_view text, std::string_view fileName, ParseResult& out)
{
    Reader reader(text, fileName, out.errors);
    while (!reader.AtEnd()) {
        const Line& line = reader.Next();
        auto id = reader.Number(line, 0, "string id");
        auto value = reader.Text(line, 1, "string");
        // Extra tokens are reported, but the string itself is still stored.
        if (line.tokens.size() > 2)
            reader.Error(line, "text after the string");
        if (id && value)
            out.strings.emplace_back(std::uint32_t(*id), *value);
    }
}

void ParseToolBars(std::string_view text, std::string_view fileName, ParseResult& out)
{
    Reader reader(text, fileName, out.errors);
    while (!reader.AtEnd()) {
        const Line& line = reader.Next();
        // The fixed words sit at tokens 0, 2 and 4, as in: toolbar 1 large 2 buttons 10 11. The
        // numbers between them are the bitmaps, and the buttons start at token 5.
        if (!IsWord(line, 0, "toolbar") || !IsWord(line, 2, "large") || !IsWord(line, 4, "buttons")) {
            reader.Error(line, "expected: toolbar SMALL large LARGE buttons ID...");
            continue;
        }
        auto small = reader.Number(line, 1, "small bitmap");
        auto large = reader.Number(line, 3, "large bitmap");
        if (!small || !large)
            continue;
        ToolBarTable table;
        table.bitmap = std::uint32_t(*small);
        table.largeBitmap = std::uint32_t(*large);
        // One bad button id drops the whole toolbar, so no toolbar comes out with a button missing
        // from its row. A line without buttons is accepted.
        bool ok = true;
        for (std::size_t i = 5; i < line.tokens.size(); ++i) {
            auto button = reader.Number(line, i, "button id");
            if (!button) {
                ok = false;
                break;
            }
            table.buttons.push_back(std::uint32_t(*button));
        }
        if (ok)
            out.toolbars.push_back(std::move(table));
    }
}

void ParseAccelerators(std::string_view text, std::string_view fileName, ParseResult& out)
{
    Reader reader(text, fileName, out.errors);
    while (!reader.AtEnd()) {
        const Line& head = reader.Next();
        if (!IsWord(head, 0, "accelerators")) {
            reader.Error(head, "expected accelerators");
            continue;
        }
        // A bad id does not stop the reading: the entries are consumed up to the end line and then
        // thrown away.
        auto id = reader.Number(head, 1, "table id");
        AcceleratorTable table;
        table.id = id ? std::uint32_t(*id) : 0;
        bool ended = false;
        while (!reader.AtEnd()) {
            const Line& line = reader.Next();
            if (IsWord(line, 0, "end")) {
                ended = true;
                break;
            }
            // An entry starts with a quoted key sequence, so it cannot be confused with the bare
            // word end.
            auto keys = reader.Text(line, 0, "key sequence");
            auto command = reader.Number(line, 1, "command id");
            if (keys && command)
                table.entries.push_back({*keys, std::uint32_t(*command)});
        }
        // Reported against the first line of the table; the entries read so far are kept.
        if (!ended)
            reader.Error(head, "accelerators without end");
        if (id)
            out.accelerators.push_back(std::move(table));
    }
}

void ParseDialogs(std::string_view text, std::string_view fileName, ParseResult& out)
{
    static const std::map<std::string, DialogControl::Kind, std::less<>> kinds{
        {"button", DialogControl::Kind::Button},   {"check", DialogControl::Kind::Check},
        {"radio", DialogControl::Kind::Radio},     {"group", DialogControl::Kind::Group},
        {"label", DialogControl::Kind::Label},     {"edit", DialogControl::Kind::Edit},
        {"listbox", DialogControl::Kind::ListBox}, {"combobox", DialogControl::Kind::ComboBox},
        {"progress", DialogControl::Kind::Progress}, {"icon", DialogControl::Kind::Icon},
        {"frame", DialogControl::Kind::Frame},     {"spin", DialogControl::Kind::Spin},
    };
    // The flags a control line may end with.
    static constexpr std::pair<std::string_view, bool DialogControl::*> kOptions[] = {
        {"default", &DialogControl::defaultButton},   {"readonly", &DialogControl::readOnly},
        {"sorted", &DialogControl::sorted},           {"multiselect", &DialogControl::multipleSelection},
        {"hidden", &DialogControl::hidden},           {"multiline", &DialogControl::multiline},
        {"vscroll", &DialogControl::vscroll},         {"groupstart", &DialogControl::groupStart},
        {"right", &DialogControl::alignRight},        {"center", &DialogControl::alignCenter},
        {"fixedheight", &DialogControl::fixedHeight}, {"extended", &DialogControl::extendedSelection},
    };
    Reader reader(text, fileName, out.errors);
    while (!reader.AtEnd()) {
        const Line& head = reader.Next();
        if (!IsWord(head, 0, "dialog")) {
            reader.Error(head, "expected dialog");
            continue;
        }
        auto id = reader.Number(head, 1, "dialog id");
        auto caption = reader.Text(head, 2, "caption");
        auto cx = reader.Number(head, 3, "width");
        auto cy = reader.Number(head, 4, "height");
        DialogTable table;
        // With a bad first line the controls are still read and checked, so they report their own
        // faults and not "expected dialog". Only the table is dropped.
        const bool headOk = id && caption && cx && cy;
        if (headOk) {
            table.id = std::uint32_t(*id);
            table.caption = *caption;
            table.cx = int(*cx);
            table.cy = int(*cy);
        }
        bool ended = false;
        while (!reader.AtEnd()) {
            const Line& line = reader.Next();
            if (IsWord(line, 0, "end")) {
                ended = true;
                break;
            }
            // A quoted first token is never a control kind, even if its text spells one.
            auto kind = line.tokens.empty() || line.tokens[0].quoted
                            ? kinds.end()
                            : kinds.find(line.tokens[0].text);
            if (kind == kinds.end()) {
                reader.Error(line, "unknown control kind");
                continue;
            }
            DialogControl control;
            control.kind = kind->second;
            // The six fields are all read before the test, so one pass reports each fault in the
            // line. The faulty control is left out and the dialog goes on.
            auto cid = reader.Number(line, 1, "control id");
            auto ctext = reader.Text(line, 2, "control text");
            auto x = reader.Number(line, 3, "x");
            auto y = reader.Number(line, 4, "y");
            auto w = reader.Number(line, 5, "width");
            auto h = reader.Number(line, 6, "height");
            if (!cid || !ctext || !x || !y || !w || !h)
                continue;
            control.id = int(*cid);
            control.text = *ctext;
            control.x = int(*x);
            control.y = int(*y);
            control.cx = int(*w);
            control.cy = int(*h);
            for (std::size_t i = 7; i < line.tokens.size(); ++i) {
                const std::string& o = line.tokens[i].text;
                // The table pairs a word with a pointer to a bool member, so a new flag needs a
                // row there and no code here. For readonly, the assignment below sets
                // control.readOnly. An unknown word is reported and the control stays.
                const auto option = std::find_if(std::begin(kOptions), std::end(kOptions),
                                                 [&](const auto& entry) { return entry.first == o; });
                if (option == std::end(kOptions))
                    reader.Error(line, "unknown control option " + o);
                else
                    control.*(option->second) = true;
            }
            table.controls.push_back(std::move(control));
        }
        // As with accelerators, the dialog is kept with the controls it has when the file ends
        // early.
        if (!ended)
            reader.Error(head, "dialog without end");
        if (headOk)
            out.dialogs.push_back(std::move(table));
    }
}

void ParseCursors(std::string_view text, std::string_view fileName, ParseResult& out)
{
    Reader reader(text, fileName, out.errors);
    while (!reader.AtEnd()) {
        const Line& line = reader.Next();
        // Expects lines such as: cursor 5 hotspot 3 4. The words are at tokens 0 and 2, the
        // numbers at 1, 3 and 4.
        if (!IsWord(line, 0, "cursor") || !IsWord(line, 2, "hotspot")) {
            reader.Error(line, "expected: cursor ID hotspot X Y");
            continue;
        }
        auto id = reader.Number(line, 1, "cursor id");
        auto x = reader.Number(line, 3, "hotspot x");
        auto y = reader.Number(line, 4, "hotspot y");
        if (id && x && y)
            out.cursors.push_back({std::uint32_t(*id), int(*x), int(*y)});
    }
}

// May be called repeatedly and from several threads: one call registers, and the others wait for
// it or find it done.
void EnsureResources()
{
    static std::once_flag once;
    std::call_once(once, [] { RegisterHelmoraResources(); });
}

namespace {

// std::map does not move its elements, so pointers into these tables hold, and it keeps its keys
// in ascending order.
struct Tables {
    std::map<std::uint32_t, MenuTable> menus;
    std::map<std::uint32_t, std::string> strings;
    std::map<std::uint32_t, ToolBarTable> toolbars;
    std::map<std::uint32_t, AcceleratorTable> accelerators;
    std::map<std::uint32_t, DialogTable> dialogs;
    std::map<std::uint32_t, CursorEntry> cursors;
    std::vector<std::string> errors;
};

// The ids come out in ascending order, not in the order of the file.
template <class Map>
std::vector<std::uint32_t> Keys(const Map& map)
{
    std::vector<std::uint32_t> keys;
    for (const auto& entry : map)
        keys.push_back(entry.first);
    return keys;
}

const Tables& Loaded()
{
    // A local static is initialised once, even when several threads arrive together. Nothing
    // called in here may use a lookup of this file: entering Loaded again during its own
    // initialisation is undefined.
    static const Tables tables = [] {
        // Must come before the files are opened, since paths starting with ":/" are found only
        // among registered resources.
        EnsureResources();
        Tables t;
        ParseResult r;
        struct File {
            const char* path;
            void (*parse)(std::string_view, std::string_view, ParseResult&);
        };
        const File files[] = {
            {":/res/menus.txt", ParseMenus},
            {":/res/strings.txt", ParseStrings},
            {":/res/toolbars.txt", ParseToolBars},
            {":/res/accelerators.txt", ParseAccelerators},
            {":/res/dialogs.txt", ParseDialogs},
            {":/res/cursors.txt", ParseCursors},
        };
        for (const File& f : files) {
            QFile file(QString::fromLatin1(f.path));
            // A file that cannot be opened becomes an error message and leaves its table empty;
            // the others still load.
            if (!file.open(QIODevice::ReadOnly)) {
                r.errors.push_back(std::string(f.path) + ": not found");
                continue;
            }
            const QByteArray bytes = file.readAll();
            // The view points into bytes, which lasts until the end of this pass. The parsers copy
            // what they keep into strings of their own.
            f.parse(std::string_view(bytes.constData(), std::size_t(bytes.size())), f.path, r);
        }
        auto duplicate = [&](const char* what, std::uint32_t id) {
            r.errors.push_back(pf::Format("duplicate %s %u", what, id));
        };
        // The id is copied first, because the entry may be moved from in the same expression.
        // try_emplace leaves an existing key alone, so a later duplicate is reported and ignored.
        for (auto& m : r.menus)
            if (const auto id = m.id; !t.menus.try_emplace(id, std::move(m)).second)
                duplicate("menu", id);
        for (auto& [id, s] : r.strings)
            if (!t.strings.try_emplace(id, std::move(s)).second)
                duplicate("string", id);
        // The key is the id of the small bitmap; the large one cannot be used to look a toolbar
        // up.
        for (auto& b : r.toolbars)
            if (const auto id = b.bitmap; !t.toolbars.try_emplace(id, std::move(b)).second)
                duplicate("toolbar", id);
        for (auto& a : r.accelerators)
            if (const auto id = a.id; !t.accelerators.try_emplace(id, std::move(a)).second)
                duplicate("accelerator table", id);
        for (auto& d : r.dialogs)
            if (const auto id = d.id; !t.dialogs.try_emplace(id, std::move(d)).second)
                duplicate("dialog", id);
        for (auto& c : r.cursors)
            if (!t.cursors.try_emplace(c.id, c).second)
                duplicate("cursor", c.id);
        // Taken after the duplicates have been added, so LoadErrors() has them as well. Each
        // message is also logged, once per program run.
        t.errors = std::move(r.errors);
        for (const std::string& e : t.errors)
            qWarning("resource table: %s", e.c_str());
        return t;
    }();
    return tables;
}

// Gives null for an unknown id, otherwise a pointer into the map, which the caller must not
// delete.
template <class Map>
const typename Map::mapped_type* Find(const Map& map, std::uint32_t id)
{
    auto it = map.find(id);
    return it == map.end() ? nullptr : &it->second;
}

} // namespace

const MenuTable* Menu(std::uint32_t id)
{
    return Find(Loaded().menus, id);
}

// Tells a missing string from an empty one, which String() does not.
std::optional<std::string> FindString(std::uint32_t id)
{
    const std::string* s = Find(Loaded().strings, id);
    if (!s)
        return std::nullopt;
    return *s;
}

std::string String(std::uint32_t id)
{
    return FindString(id).value_or(std::string());
}

// A command's string holds prompt and tip, parted by the first newline: from "Open a file\nOpen"
// this gives "Open a file". Without a newline find() returns npos and substr keeps the whole
// string.
std::string CommandPrompt(std::uint32_t id)
{
    std::string s = String(id);
    return s.substr(0, s.find('\n'));
}

// The part after the first newline, "Open" in the example above. A string without one has no tip;
// further newlines stay in the tip.
std::string CommandTip(std::uint32_t id)
{
    std::string s = String(id);
    const std::size_t nl = s.find('\n');
    return nl == std::string::npos ? std::string() : s.substr(nl + 1);
}

const ToolBarTable* ToolBar(std::uint32_t bitmapId)
{
    return Find(Loaded().toolbars, bitmapId);
}

const AcceleratorTable* Accelerators(std::uint32_t id)
{
    return Find(Loaded().accelerators, id);
}

const DialogTable* Dialog(std::uint32_t id)
{
    return Find(Loaded().dialogs, id);
}

const CursorEntry* Cursor(std::uint32_t id)
{
    return Find(Loaded().cursors, id);
}

std::vector<std::uint32_t> MenuIds() { return Keys(Loaded().menus); }
std::vector<std::uint32_t> StringIds() { return Keys(Loaded().strings); }
std::vector<std::uint32_t> ToolBarIds() { return Keys(Loaded().toolbars); }
std::vector<std::uint32_t> DialogIds() { return Keys(Loaded().dialogs); }
std::vector<std::uint32_t> CursorIds() { return Keys(Loaded().cursors); }

// Loads the tables if no lookup has done so yet, so it can be the first call. The result is a
// copy.
std::vector<std::string> LoadErrors()
{
    return Loaded().errors;
}

} // namespace pf::res
