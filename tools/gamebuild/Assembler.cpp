// Byte-code assembler: one line per instruction or label, labels resolved
// after the last line.
#include "gamebuild/Assembler.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

namespace gamebuild {

namespace {

// The handler number becomes the top byte of the instruction word, and Instruction also switches
// on it to choose the operand format.
struct Mnemonic {
    const char* name;
    int handler;
};

// These numbers must stay in step with the cases in Instruction. "word" and "brk" are absent
// because they are handled before the lookup.
const Mnemonic kMnemonics[] = {
    {"push", 0},     {"pushloc", 1}, {"pushglb", 2},  {"pushbltn", 3}, {"pushi", 4},    {"pop", 5},
    {"dup", 6},      {"conv", 7},    {"mul", 8},      {"div", 9},      {"rem", 10},     {"mod", 11},
    {"add", 12},     {"sub", 13},    {"and", 14},     {"or", 15},      {"xor", 16},     {"neg", 17},
    {"not", 18},     {"shl", 19},    {"shr", 20},     {"set", 21},     {"b", 22},       {"bt", 23},
    {"bf", 24},      {"call", 25},   {"pushenv", 26}, {"popenv", 27},  {"ret", 28},     {"exit", 29},
    {"popz", 30},    {"popz2", 31},
};

struct NamedValue {
    const char* name;
    int value;
};

// The values are negative and fit the signed 16-bit immediate. "stack" is missing on purpose:
// Reference handles it separately, since its scope is popped at run time.
const NamedValue kScopes[] = {
    {"self", -1},         {"other", -2},       {"all", -3},         {"noone", -4},     {"global", -5},
    {"builtin", -6},      {"local", -7},       {"localself", -8},   {"stacktop", -9},  {"keyed", -10},
    {"globalchain", -11}, {"localchain", -12}, {"argument", -13},   {"none", -14},
};

// Instruction places these values in bits 8 and up of a set instruction.
const NamedValue kComparisons[] = {{"lt", 1}, {"le", 2}, {"eq", 3}, {"ne", 4}, {"ge", 5}, {"gt", 6}};

// Codes fit four bits: the first suffix goes to bits 16 to 19, the second to bits 20 to 23. The
// result -1 marks an unknown letter, which the caller reports.
int TypeCode(char letter)
{
    switch (letter) {
    case 'd': return 0;
    case 'f': return 1;
    case 'i': return 2;
    case 'l': return 3;
    case 'b': return 4;
    case 'v': return 5;
    case 's': return 6;
    case 'w': return 7;
    case 'x': return 8;
    case 'u': return 9;
    case 'e': return 15;
    default: return -1;
    }
}

// A branch whose label may not be known yet. Finish fills in the distance once all lines are read,
// and the line number lets it report a missing label where it was used.
struct Fixup {
    size_t word;
    std::string label;
    int line;
    uint32_t offset;  // byte offset of the branching instruction
};

// Line must be called for the source lines in order, then Finish once. After a false result the
// unit holds the error and its line. The string table and the unit belong to the caller.
class LineAssembler {
public:
    LineAssembler(std::vector<std::string>* strings, AsmUnit* unit) : strings_(strings), unit_(unit) {}

    bool Line(const std::string& raw, int number);
    bool Finish();

private:
    // Returns false so that callers can write "return Fail(...)". A later call replaces the
    // earlier message, which lets a caller give a more precise one than its helper did.
    bool Fail(const std::string& why)
    {
        unit_->error = why;
        unit_->errorLine = line_;
        return false;
    }
    bool Integer(const std::string& token, int64_t* value);
    bool Immediate(const std::string& token, uint32_t* bits);
    bool Reference(const std::string& token, int defaultScope, uint32_t* reference, int* immediate);
    bool StringIndex(const std::string& token, uint32_t* index);
    void Emit(uint32_t word) { unit_->words.push_back(word); }
    bool Instruction(const std::string& mnemonic, const std::vector<std::string>& operands);

    // May be null, in which case quoted strings are refused and "#index" is the remaining form.
    std::vector<std::string>* strings_;
    AsmUnit* unit_;
    // Holds byte offsets from the start of the unit, four for each word emitted so far.
    std::map<std::string, uint32_t> labels_;
    std::vector<Fixup> fixups_;
    int line_ = 0;
};

bool LineAssembler::Integer(const std::string& token, int64_t* value)
{
    // strtoll would consume nothing from an empty token and end on its terminator, so it would
    // pass as 0.
    if (token.empty()) return false;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would be
    // taken for a new one.
    errno = 0;
    char* end = nullptr;
    // Base 0 reads 0x as hexadecimal and a leading 0 as octal, so "010" is 8.
    long long parsed = strtoll(token.c_str(), &end, 0);
    if (errno != 0 || *end != 0) {
        unsigned long long big = strtoull(token.c_str(), &end, 0);
        if (errno != 0 || *end != 0) return false;
        parsed = (long long)big;
    }
    *value = parsed;
    return true;
}

// A 16-bit immediate, signed or unsigned.
bool LineAssembler::Immediate(const std::string& token, uint32_t* bits)
{
    int64_t value;
    // The range covers both readings of 16 bits, so -1 and 0xFFFF are accepted and give the same
    // bits.
    if (!Integer(token, &value) || value < -32768 || value > 0xFFFF) return Fail("bad 16-bit immediate: " + token);
    *bits = (uint32_t)value & 0xFFFF;
    return true;
}

bool LineAssembler::StringIndex(const std::string& token, uint32_t* index)
{
    int64_t number;
    // The index is taken as written and is not compared with the table. A malformed number falls
    // through to the error at the end.
    if (token.size() > 1 && token[0] == '#' && Integer(token.substr(1), &number) && number >= 0) {
        *index = (uint32_t)number;
        return true;
    }
    if (token.size() >= 2 && token.front() == '"' && token.back() == '"') {
        if (strings_ == nullptr) return Fail("string constants need a string table");
        std::string text;
        // Starts after the opening quote and stops before the closing one.
        for (size_t i = 1; i + 1 < token.size(); i++) {
            char c = token[i];
            if (c == '\\' && i + 2 < token.size()) {
                char e = token[++i];
                // Apart from n, r and t, the escaped character stands for itself, which covers \"
                // and \\.
                c = e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
            }
            text += c;
        }
        // Equal strings share one entry. New ones go to the end, so indices handed out earlier
        // stay valid.
        for (size_t i = 0; i < strings_->size(); i++) {
            if ((*strings_)[i] == text) {
                *index = (uint32_t)i;
                return true;
            }
        }
        strings_->push_back(text);
        *index = (uint32_t)(strings_->size() - 1);
        return true;
    }
    return Fail("expected a string \"...\" or #index: " + token);
}

// [scope.]target[flags]: target N names id 100000 + N, @N the raw id N, $name
// a variable by name (id 0 until the game-file writer links it); "[]" pops an
// array index, "!" sets bit 28; scope "stack" pops the scope.
bool LineAssembler::Reference(const std::string& token, int defaultScope, uint32_t* reference, int* immediate)
{
    // The suffixes are removed from the end inwards, so "!" must come after "[]" when both are
    // used.
    std::string text = token;
    // Bit 31 is set for a plain variable and cleared when an array index is popped. With a scope
    // in the immediate, "@15" gives 0xA000000F and "@15[]" gives 0x2000000F.
    uint32_t word = 0x80000000u;
    if (!text.empty() && text.back() == '!') {
        word |= 0x10000000u;
        text.pop_back();
    }
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "[]") == 0) {
        word &= ~0x80000000u;
        text.resize(text.size() - 2);
    }
    int scope = defaultScope;
    bool popped = false;
    size_t dot = text.find('.', text[0] == '-' ? 1 : 0);
    if (dot != std::string::npos) {
        std::string scopeText = text.substr(0, dot);
        text = text.substr(dot + 1);
        int64_t number;
        bool named = false;
        for (const NamedValue& s : kScopes) {
            if (scopeText == s.name) {
                scope = s.value;
                named = true;
            }
        }
        if (scopeText == "stack") {
            popped = true;
        } else if (!named) {
            // A scope that is not a known name must be a number, such as an object index or an
            // instance id.
            if (!Integer(scopeText, &number)) return Fail("unknown scope: " + scopeText);
            scope = (int)number;
        }
    }
    int64_t id;
    // A named variable is noted in the unit's references with its scope, where -9 stands for a
    // popped one. Its position is words.size() + 1, so callers must emit the instruction word and
    // then this reference, with nothing before them.
    if (!text.empty() && text[0] == '$') {
        if (text.size() < 2) return Fail("variable name missing: " + token);
        // The operand is the word after the instruction word.
        unit_->references.push_back({unit_->words.size() + 1, text.substr(1), false, popped ? -9 : scope});
        id = 0;
    } else if (!text.empty() && text[0] == '@') {
        if (!Integer(text.substr(1), &id)) return Fail("bad variable id: " + text);
    } else {
        if (!Integer(text, &id)) return Fail("bad variable: " + text);
        id += 100000;
    }
    // Bits 28 to 31 carry flags, which leaves 28 bits for the id.
    if (id < 0 || id > 0x0FFFFFFF) return Fail("variable id out of range: " + text);
    word |= (uint32_t)id;
    *immediate = 0;
    if (!popped) {
        // Bit 29 tells that the scope is in the immediate. It stays clear for "stack", where the
        // immediate is 0.
        word |= 0x20000000u;
        // Large scopes are shifted down to fit 16 bits and marked by bit 30: 100001 becomes 1.
        if (scope >= 100000) {
            word |= 0x40000000u;
            scope -= 100000;
        }
        if (scope < -32768 || scope > 32767) return Fail("scope does not fit the immediate: " + token);
        *immediate = scope;
    }
    *reference = word;
    return true;
}

// Splits a line into tokens, records the labels at its start and passes the rest to Instruction. A
// comma separates like a space, so "call.i f, 0" gives three tokens.
bool LineAssembler::Line(const std::string& raw, int number)
{
    line_ = number;
    std::vector<std::string> tokens;
    std::string token;
    bool quoted = false;
    for (size_t i = 0; i < raw.size(); i++) {
        char c = raw[i];
        if (quoted) {
            token += c;
            // The escaped character is copied along with its backslash, so \" does not end the
            // string. StringIndex resolves the escapes later.
            if (c == '\\' && i + 1 < raw.size()) token += raw[++i];
            else if (c == '"') quoted = false;
            continue;
        }
        // Starts a comment, but not inside quotes, where the branch above has already taken the
        // character.
        if (c == ';') break;
        if (c == '"') {
            quoted = true;
            token += c;
        } else if (c == ' ' || c == '\t' || c == ',' || c == '\r') {
            if (!token.empty()) tokens.push_back(token);
            token.clear();
        } else {
            token += c;
        }
    }
    if (quoted) return Fail("unterminated string");
    if (!token.empty()) tokens.push_back(token);
    // Several labels may stand before one instruction and share its offset. A label on a line of
    // its own marks the next instruction, or the end of the code if none follows.
    while (!tokens.empty() && tokens[0].back() == ':') {
        std::string label = tokens[0].substr(0, tokens[0].size() - 1);
        if (label.empty() || labels_.count(label)) return Fail("bad or repeated label: " + label);
        labels_[label] = (uint32_t)(unit_->words.size() * 4);
        tokens.erase(tokens.begin());
    }
    if (tokens.empty()) return true;
    std::string mnemonic = tokens[0];
    tokens.erase(tokens.begin());
    return Instruction(mnemonic, tokens);
}

// Splits off the type suffixes, builds the common part of the instruction word and lets the switch
// add the operands. Both branch and the recording of references rely on the word not having been
// emitted yet.
bool LineAssembler::Instruction(const std::string& full, const std::vector<std::string>& operands)
{
    std::string name = full;
    int type1 = -1;
    int type2 = -1;
    size_t dot = full.find('.');
    if (dot != std::string::npos) {
        name = full.substr(0, dot);
        std::string types = full.substr(dot + 1);
        // Accepts one letter or two with a dot between them. In conv.d.v the first type is 0 and
        // the second 5, giving the word 0x07500000.
        if (types.size() == 1 || (types.size() == 3 && types[1] == '.')) {
            type1 = TypeCode(types[0]);
            if (types.size() == 3) type2 = TypeCode(types[2]);
            if (type1 < 0 || (types.size() == 3 && type2 < 0)) return Fail("unknown type suffix: " + full);
        } else {
            return Fail("bad type suffix: " + full);
        }
    }
    int64_t value;
    if (name == "word") {
        if (operands.size() != 1 || !Integer(operands[0], &value)) return Fail("word takes one number");
        Emit((uint32_t)value);
        return true;
    }
    if (name == "brk") {
        uint32_t code = 0;
        if (operands.size() > 1) return Fail("brk takes an optional number");
        if (operands.size() == 1 && !Immediate(operands[0], &code)) return false;
        Emit(0xFFFF0000u | code);
        return true;
    }
    int handler = -1;
    for (const Mnemonic& m : kMnemonics) {
        if (name == m.name) handler = m.handler;
    }
    if (handler < 0) return Fail("unknown mnemonic: " + name);
    // Without a suffix, pushi gets the 16-bit immediate type 15 and the others type 0.
    if (type1 < 0) type1 = handler == 4 ? 15 : 0;
    if (type2 < 0) type2 = 0;

    uint32_t word = ((uint32_t)handler << 24) | ((uint32_t)type2 << 20) | ((uint32_t)type1 << 16);
    std::vector<std::string> rest;
    int kind = 0;
    for (const std::string& operand : operands) {
        // "k=" may stand anywhere among the operands. It is taken out here so that the operand
        // counts below do not include it.
        if (operand.compare(0, 2, "k=") == 0) {
            if (!Integer(operand.substr(2), &value) || value < 0 || value > 15) return Fail("bad kind: " + operand);
            kind = (int)value;
        } else {
            rest.push_back(operand);
        }
    }
    word |= (uint32_t)kind << 8;

    // Must run before Emit, since words.size() is then the index of the branch word that Finish
    // will patch.
    auto branch = [&](const std::string& label) {
        fixups_.push_back({unit_->words.size(), label, line_, (uint32_t)(unit_->words.size() * 4)});
    };
    auto needs = [&](size_t count) {
        if (rest.size() != count) return Fail(full + " takes " + std::to_string(count) + " operand(s)");
        return true;
    };

    switch (handler) {
    case 0: {  // push
        if (type1 == 15) {
            uint32_t bits;
            if (!needs(1) || !Immediate(rest[0], &bits)) return false;
            Emit(word | bits);
            return true;
        }
        if (type1 == 5) {
            // "-" means no variable, so bit 30 stays clear. Here and below, that bit is set on
            // instruction words that are followed by operand words.
            if (rest.size() == 1 && rest[0] == "-") {
                Emit(word);
                return true;
            }
            uint32_t reference;
            int immediate;
            if (!needs(1) || !Reference(rest[0], -1, &reference, &immediate)) return false;
            Emit(word | 0x40000000u | ((uint32_t)immediate & 0xFFFF));
            Emit(reference);
            return true;
        }
        if (type1 == 6 || type1 == 7) {
            uint32_t index;
            if (!needs(1) || !StringIndex(rest[0], &index)) return false;
            Emit(word | 0x40000000u);
            Emit(index);
            return true;
        }
        // These two types carry no operand; the type in the instruction word is all that is
        // emitted.
        if (type1 == 8 || type1 == 9) {
            if (!needs(0)) return false;
            Emit(word);
            return true;
        }
        if (!needs(1)) return false;
        Emit(word | 0x40000000u);
        if (type1 == 0 || type1 == 1) {
            char* end = nullptr;
            double number = strtod(rest[0].c_str(), &end);
            if (*end != 0) return Fail("bad number: " + rest[0]);
            // A double takes two words in the host's memory order, which puts the low half first
            // on a little-endian machine.
            if (type1 == 0) {
                uint32_t halves[2];
                memcpy(halves, &number, 8);
                Emit(halves[0]);
                Emit(halves[1]);
            } else {
                float single = (float)number;
                uint32_t bits;
                memcpy(&bits, &single, 4);
                Emit(bits);
            }
            return true;
        }
        if (!Integer(rest[0], &value)) return Fail("bad number: " + rest[0]);
        Emit((uint32_t)value);
        // A 64-bit integer adds its high half after the low one, so push.l -1 emits 0xFFFFFFFF
        // twice. The other integer types keep the low 32 bits.
        if (type1 == 3) Emit((uint32_t)((uint64_t)value >> 32));
        return true;
    }
    case 1:
    case 2:
    case 3: {  // pushloc, pushglb, pushbltn
        // Default scopes indexed by handler - 1: local, global and builtin. A scope written in the
        // operand takes precedence.
        static const int scopes[] = {-7, -5, -6};
        uint32_t reference;
        int immediate;
        if (!needs(1) || !Reference(rest[0], scopes[handler - 1], &reference, &immediate)) return false;
        // The type is set to v whatever the suffix says. For pushbltn.v @86 the words are
        // 0x4305FFFA, with scope -6 in the low half, and 0xA0000056.
        Emit((word & ~0x000F0000u) | 0x00050000u | 0x40000000u | ((uint32_t)immediate & 0xFFFF));
        Emit(reference);
        return true;
    }
    case 4: {  // pushi
        uint32_t bits;
        if (!needs(1) || !Immediate(rest[0], &bits)) return false;
        Emit(word | bits);
        return true;
    }
    case 5: {  // pop
        if (type1 == 15) {
            int64_t low, high;
            // needs may already have set a message about the operand count; this Fail replaces it
            // with one that fits pop.e.
            if (!needs(2) || !Integer(rest[0], &low) || !Integer(rest[1], &high)) return Fail("pop.e takes two counts");
            Emit(word | ((uint32_t)low & 0xFF) | (((uint32_t)high & 0xFF) << 8));
            return true;
        }
        if (rest.size() == 1 && rest[0] == "-") {
            Emit(word);
            return true;
        }
        uint32_t reference;
        int immediate;
        if (!needs(1) || !Reference(rest[0], -1, &reference, &immediate)) return false;
        Emit(word | 0x40000000u | ((uint32_t)immediate & 0xFFFF));
        Emit(reference);
        return true;
    }
    case 6:   // dup
    case 25:  // call
        // call.i has an operand word for the function and its argument count in the immediate.
        // Other forms of call share the single immediate of dup below.
        if (handler == 25 && type1 == 2) {
            uint32_t argc;
            if (!needs(2)) return Fail("call.i takes id, count");
            // Text that is not a number is taken as a function name. It is noted before anything
            // is emitted, so words.size() + 1 is the position of the operand, which stays 0 until
            // it is linked.
            if (!Integer(rest[0], &value)) {
                // A function by name, linked by the game-file writer.
                unit_->references.push_back({unit_->words.size() + 1, rest[0], true, 0});
                value = 0;
            }
            if (!Immediate(rest[1], &argc)) return false;
            Emit(word | 0x40000000u | argc);
            Emit((uint32_t)value);
            return true;
        }
        uint32_t bits;
        if (!needs(1) || !Immediate(rest[0], &bits)) return false;
        Emit(word | bits);
        return true;
    case 20:  // shr
        // A trailing "u" sets bit 15 and is removed, so that needs(0) can refuse whatever else is
        // left.
        if (!rest.empty() && rest.back() == "u") {
            word |= 0x8000u;
            rest.pop_back();
        }
        if (!needs(0)) return false;
        Emit(word);
        return true;
    case 21:  // set
        // The comparison may be given by name, as in "set.v.v lt", which adds 0x100. Without a
        // name the value from "k=" stays in those bits.
        if (rest.size() == 1) {
            bool found = false;
            for (const NamedValue& c : kComparisons) {
                if (rest[0] == c.name) {
                    word |= (uint32_t)c.value << 8;
                    found = true;
                }
            }
            if (!found) return Fail("unknown comparison: " + rest[0]);
            rest.clear();
        }
        if (!needs(0)) return false;
        Emit(word);
        return true;
    case 22:
    case 23:
    case 24:  // b, bt, bf
        if (!needs(1)) return false;
        branch(rest[0]);
        // The types are left out here, because the low 23 bits must be zero for Finish to add the
        // distance.
        Emit((uint32_t)handler << 24);
        return true;
    case 26:  // pushenv label [obj]
        if (rest.size() == 2 && rest[1] == "obj") {
            rest.pop_back();
            branch(rest[0]);
            // Bit 23 lies just above the distance field, so patching the label does not disturb
            // it.
            Emit(((uint32_t)handler << 24) | 0x800000u);
            return true;
        }
        if (!needs(1)) return false;
        branch(rest[0]);
        Emit((uint32_t)handler << 24);
        return true;
    case 27:  // popenv label | popenv exit
        if (!needs(1)) return false;
        if (rest[0] == "exit") {
            // Has no label and so no fixup; the bits are final as emitted.
            Emit(((uint32_t)handler << 24) | 0xF00000u);
            return true;
        }
        branch(rest[0]);
        Emit((uint32_t)handler << 24);
        return true;
    // The remaining instructions work on the stack alone, so an operand is an error.
    default:
        if (!needs(0)) return false;
        Emit(word);
        return true;
    }
}

bool LineAssembler::Finish()
{
    for (const Fixup& fixup : fixups_) {
        auto found = labels_.find(fixup.label);
        // Moves the error position back to the line of the branch before a missing label is
        // reported.
        line_ = fixup.line;
        if (found == labels_.end()) return Fail("unknown label: " + fixup.label);
        // The distance counts words from the branch instruction itself and may be negative. From
        // word 5 back to word 2 it is -3, stored in 23 bits as 0x7FFFFD.
        int32_t words = ((int32_t)found->second - (int32_t)fixup.offset) / 4;
        unit_->words[fixup.word] |= (uint32_t)words & 0x7FFFFFu;
    }
    return true;
}

}  // namespace

// Feeds the text line by line, counting from 1, and stops at the first error. Words emitted up to
// then stay in the unit.
static bool AssembleLines(const std::string& text, std::vector<std::string>* strings, AsmUnit* unit)
{
    LineAssembler assembler(strings, unit);
    size_t start = 0;
    int number = 0;
    // Equality is allowed so that an empty text, or the part after a final newline, still counts
    // as a blank line. The step to end + 1 then ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (!assembler.Line(text.substr(start, end - start), ++number)) return false;
        start = end + 1;
    }
    return assembler.Finish();
}

// New string constants are appended to the caller's table, so several units assembled with the
// same table share their indices.
bool Assemble(const std::string& text, std::vector<std::string>& strings, AsmUnit* unit)
{
    return AssembleLines(text, &strings, unit);
}

// Assembles without a string table, so a quoted constant is an error here. The result carries no
// success flag; a failure shows in the error and errorLine of the returned unit.
AsmUnit Assemble(const std::string& text)
{
    AsmUnit unit;
    AssembleLines(text, nullptr, &unit);
    return unit;
}

}  // namespace gamebuild
