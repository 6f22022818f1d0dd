/*
 * Converts a binary DirectX X file to its text form in one pass. Next reads one little-endian
 * token at a time, Convert walks the top-level templates and objects, and the Convert methods
 * write each known object as text, while unknown or misplaced objects are skipped and noted with a
 * comment line. Nesting is bounded by MaxDepth, and list and string lengths are checked against
 * the remaining bytes before use. Any EKorvelaError is rethrown with the offset of the token being
 * read.
 */
#include "scenefiles/GLXFileBinToText.h"

#include "platform/KVError.h"
#include "scenefiles/GLXFileGlobal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kv {

namespace {

// Token codes of the binary format. Codes 40 to 52 are the template type words below; tkEnd is
// never read from the file but is returned when fewer than two bytes remain.
enum TBinaryToken : uint16_t {
    tkName = 1,
    tkString = 2,
    tkInteger = 3,
    tkGUID = 5,
    tkIntegerList = 6,
    tkFloatList = 7,
    tkOpenBrace = 10,
    tkCloseBrace = 11,
    tkOpenParen = 12,
    tkCloseParen = 13,
    tkOpenBracket = 14,
    tkCloseBracket = 15,
    tkOpenAngle = 16,
    tkCloseAngle = 17,
    tkDot = 18,
    tkComma = 19,
    tkSemicolon = 20,
    tkTemplate = 31,
    tkEnd = 0xFFFF, // the data ended
};

// The type words of templates, by token code 40 upward.
constexpr const char* TypeWords[] = {"WORD",   "DWORD", "FLOAT",  "DOUBLE",  "CHAR",    "UCHAR", "SWORD",
                                     "SDWORD", "VOID",  "STRING", "UNICODE", "CSTRING", "array"};

// Nested objects recurse; a file cannot make the converter run out of stack.
constexpr int MaxDepth = 200;

// Text and List point into the converter's data instead of copying it, so a token is valid only as
// long as that data is.
struct TToken {
    uint16_t Code = tkEnd;
    std::string_view Text;      // name or string
    const char* List = nullptr; // the items of an integer or float list
    uint32_t Count = 0;
    uint32_t Integer = 0;
};

class TBinaryConverter {
public:
    // Any float size other than 64 is read as 4-byte floats.
    TBinaryConverter(std::string_view data, TStreamProgress progress, int32_t floatSize)
        : Data_(data), Progress_(progress), FloatBytes_(floatSize == 64 ? 8 : 4)
    {
    }

    // Where the conversion is: after a failure, the first byte of the token it failed at.
    size_t Position() const { return TokenStart_; }

    std::string Convert()
    {
        // The output starts with a fixed text-form header, and reading starts after the 16-byte
        // binary header.
        Out_ = "xof 0302txt 0064\r\n";
        Pos_ = 16;
        for (;;) {
            const TToken token = Next();
            if (token.Code == tkEnd)
                break;
            if (token.Code == tkTemplate)
                ConvertTemplate();
            else if (token.Code == tkName)
                ConvertObject(token.Text, 0, false);
            else
                Fail("Syntax Error: Object name missing");
        }
        return std::move(Out_);
    }

private:
    std::string_view Data_;
    TStreamProgress Progress_;
    size_t FloatBytes_;
    size_t Pos_ = 0;
    // Where the most recent Next began, including one made by Peek; Position reports it.
    size_t TokenStart_ = 0;
    std::string Out_;
    // Counts the blocks open in the output and sets the indentation.
    int32_t Level_ = 0;

    [[noreturn]] static void Fail(const char* message) { throw EKorvelaError(message); }

    // Little-endian: the bytes 01 00 00 00 read as 1. The caller must already have checked that
    // four bytes remain.
    uint32_t U32(size_t at) const
    {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(Data_[at + size_t(i)]);
        return v;
    }

    void Need(size_t bytes) const
    {
        // Comparing with the remaining bytes means a huge length cannot overflow Pos_ + bytes.
        // This relies on Pos_ never passing the end.
        if (bytes > Data_.size() - Pos_)
            throw EKorvelaError("The binary X file ends inside a token");
    }

    TToken Next()
    {
        Progress_.Check(Pos_);
        TokenStart_ = Pos_;
        TToken token;
        // Fewer than two bytes left ends the data, even when one stray byte remains.
        if (Data_.size() - Pos_ < 2)
            return token;
        token.Code = static_cast<uint16_t>(static_cast<unsigned char>(Data_[Pos_]) |
                                           (static_cast<unsigned char>(Data_[Pos_ + 1]) << 8));
        Pos_ += 2;
        switch (token.Code) {
        case tkName:
        case tkString: {
            Need(4);
            const uint32_t length = U32(Pos_);
            Pos_ += 4;
            // The string's length is checked against the remaining bytes, so a claimed length of 4
            // billion fails instead of reading past the end.
            Need(length);
            token.Text = Data_.substr(Pos_, length);
            Pos_ += length;
            break;
        }
        case tkInteger:
            Need(4);
            token.Integer = U32(Pos_);
            Pos_ += 4;
            break;
        case tkGUID:
            Need(16);
            token.List = Data_.data() + Pos_;
            Pos_ += 16;
            break;
        case tkIntegerList:
        case tkFloatList: {
            Need(4);
            token.Count = U32(Pos_);
            Pos_ += 4;
            const size_t itemBytes = token.Code == tkIntegerList ? 4 : FloatBytes_;
            // The count must be backed by the data before anything is read for it.
            if (token.Count > (Data_.size() - Pos_) / itemBytes)
                throw EKorvelaError("The binary X file claims a list of " + std::to_string(token.Count) +
                                    " numbers, more than it holds");
            token.List = Data_.data() + Pos_;
            // This cannot overflow: Count was just limited to the remaining bytes divided by the
            // item size.
            Pos_ += token.Count * itemBytes;
            break;
        }
        // Punctuation and type words carry no payload. An unknown code is returned as it is, and
        // only the caller decides whether it is allowed.
        default:
            break;
        }
        return token;
    }

    TToken Peek()
    {
        const size_t at = Pos_;
        TToken token = Next();
        Pos_ = at;
        return token;
    }

    static uint32_t IntegerAt(const TToken& list, uint32_t i)
    {
        // Copies four bytes in the machine's own order, with no bounds check. Callers keep i below
        // the list's Count, which Next has checked against the data.
        uint32_t v;
        std::memcpy(&v, list.List + 4 * size_t(i), 4);
        return v;
    }

    // Only finite numbers: an infinite or NaN coordinate, normal, matrix or material value would
    // load and then draw nothing.
    double FloatAt(const TToken& list, uint32_t i) const
    {
        double v;
        if (FloatBytes_ == 8) {
            std::memcpy(&v, list.List + 8 * size_t(i), 8);
        } else {
            float f;
            std::memcpy(&f, list.List + 4 * size_t(i), 4);
            v = f;
        }
        if (!std::isfinite(v))
            throw EKorvelaError("The binary X file holds a number that is not finite");
        return v;
    }

    // ---- output ----
    // Indentation is for reading the text only; deep nesting gets no more than MaxIndent blanks,
    // so that the text stays within a small multiple of the file.
    static constexpr int32_t MaxIndent = 16;
    // Example: at Level_ 30 a line still gets only 16 blanks.
    void Indent() { Out_.append(static_cast<size_t>(std::min(Level_, MaxIndent)), ' '); }
    void Line(std::string_view text)
    {
        Indent();
        Out_ += text;
        Out_ += "\r\n";
    }
    // Six decimals as the text form has them; numbers of a billion and more in the shortest
    // exponent form, so that a huge value takes 20 characters rather than 300.
    void AppendFixed(double v)
    {
        char buffer[64];
        // 1.5 becomes "1.500000" and 2e12 becomes "2e+12". 64 bytes hold any fixed form below 1e9
        // with six decimals.
        const auto result = std::abs(v) < 1e9
                                ? std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 6)
                                : std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific);
        Out_.append(buffer, result.ptr);
    }
    void AppendInteger(uint32_t v) { Out_ += std::to_string(v); }

    void ExpectOpenBrace()
    {
        // The token is consumed whatever it is.
        if (Next().Code != tkOpenBrace)
            Fail("Missing Open Brace");
    }
    void ExpectCloseBrace()
    {
        if (Next().Code != tkCloseBrace)
            Fail("Syntax Error: } missing");
    }

    // Writes "Mesh box {", or "Mesh {" when there is no name, and deepens the indentation for the
    // block's lines.
    void OpenBlock(std::string_view type, std::string_view name)
    {
        Indent();
        Out_ += type;
        Out_ += ' ';
        if (!name.empty()) {
            Out_ += name;
            Out_ += ' ';
        }
        Out_ += "{\r\n";
        ++Level_;
    }
    void CloseBlock()
    {
        // Decrementing first puts the "}" at the opener's indentation.
        --Level_;
        Line("}");
    }

    // After an object's type name: its optional name and GUID, then the object.
    void ConvertObject(std::string_view type, int depth, bool inMesh)
    {
        // Recursion runs from ConvertObject through a Convert method and ConvertChildren back here
        // with depth + 1, so this bound caps the stack; a skipped object recurses no further.
        if (depth >= MaxDepth)
            Fail("Objects nested too deeply");
        std::string_view name;
        if (Peek().Code == tkName)
            name = Next().Text;
        if (Peek().Code == tkGUID)
            Next();
        // Each type is converted only where it may appear: frames and meshes outside a mesh, mesh
        // parts inside one, Header only at the top, and the matrix only directly inside a frame.
        // Anything else is skipped.
        if (type == "Frame" && !inMesh) {
            ConvertFrame(name, depth);
        } else if (type == "Mesh" && !inMesh) {
            ConvertMesh("Mesh", name, depth);
        } else if (type == "MeshNormals" && inMesh) {
            // MeshNormals reuses ConvertMesh, so its normals and normal faces are read exactly as
            // vertices and faces are.
            ConvertMesh("MeshNormals", name, depth);
        } else if (type == "MeshTextureCoords" && inMesh) {
            ConvertTextureCoords(name);
        } else if (type == "MeshMaterialList" && inMesh) {
            ConvertMaterialList(name, depth);
        } else if (type == "Material") {
            ConvertMaterial(name, depth);
        } else if (type == "Header" && depth == 0) {
            ConvertHeader(name);
        } else if (type == "FrameTransformMatrix" && depth > 0 && !inMesh) {
            ConvertMatrix();
        } else {
            // The skip is recorded as a comment line that names the type and any name.
            std::string skipping = "//Skipping: ";
            skipping += type;
            skipping += ' ';
            skipping += name;
            Line(skipping);
            SkipObject();
        }
    }

    void SkipObject()
    {
        ExpectOpenBrace();
        // A counter takes the place of recursion, so a skipped object may nest to any depth at no
        // cost in stack.
        int64_t depth = 1;
        while (depth > 0) {
            const TToken token = Next();
            if (token.Code == tkEnd)
                Fail("Syntax Error: } missing");
            if (token.Code == tkOpenBrace)
                ++depth;
            else if (token.Code == tkCloseBrace)
                --depth;
        }
    }

    // The nested objects of a block up to its "}"; `references` allows "{ name }".
    void ConvertChildren(int depth, bool inMesh, bool references)
    {
        // Consumes the block's closing brace. "{ name }" references are accepted only where
        // references is set, which is inside frames and material lists.
        for (;;) {
            const TToken token = Next();
            if (token.Code == tkCloseBrace)
                return;
            if (token.Code == tkEnd)
                Fail("Syntax Error: } missing");
            if (token.Code == tkName) {
                ConvertObject(token.Text, depth + 1, inMesh);
            } else if (token.Code == tkOpenBrace && references) {
                // Example: the tokens {, red, } become the line "{ red }"; a GUID after the name
                // is dropped.
                const TToken name = Next();
                if (name.Code != tkName)
                    Fail("Syntax Error: Name Missing");
                if (Peek().Code == tkGUID)
                    Next();
                ExpectCloseBrace();
                std::string reference = "{ ";
                reference += name.Text;
                reference += " }";
                Line(reference);
            } else {
                Fail("Syntax Error: Name or \"}\" expected");
            }
        }
    }

    void ConvertFrame(std::string_view name, int depth)
    {
        ExpectOpenBrace();
        OpenBlock("Frame", name);
        ConvertChildren(depth, false, true);
        CloseBlock();
    }

    void ConvertMatrix()
    {
        ExpectOpenBrace();
        OpenBlock("FrameTransformMatrix", {});
        Indent();
        uint32_t values = 0;
        // Reads as many float lists as it needs for 16 values; any values past the sixteenth in
        // the last list are dropped.
        while (values < 16) {
            const TToken list = Next();
            if (list.Code != tkFloatList)
                Fail("Syntax Error: Real List missing");
            for (uint32_t i = 0; i < list.Count && values < 16; ++i, ++values) {
                AppendFixed(FloatAt(list, i));
                Out_ += ',';
            }
        }
        Out_ += ";\r\n";
        ExpectCloseBrace();
        CloseBlock();
    }

    uint32_t SingleInteger()
    {
        const TToken list = Next();
        if (list.Code != tkIntegerList)
            Fail("Syntax Error: Integer List missing");
        // The count must be a list holding exactly one integer.
        if (list.Count != 1)
            Fail("Syntax Error: Expected Single Integer");
        return IntegerAt(list, 0);
    }

    // Numbers of one kind that may run on over several lists of that kind.
    class TListCursor {
    public:
        TListCursor(TBinaryConverter& owner, uint16_t code) : Owner_(owner), Code_(code) {}
        // Steps over empty lists and moves on to the next token when the current list runs out. A
        // token of another kind ends the numbers and is consumed, and any items still unread are
        // lost when the cursor is dropped.
        bool Fetch()
        {
            while (At_ >= List_.Count) {
                List_ = Owner_.Next();
                At_ = 0;
                if (List_.Code != Code_)
                    return false;
            }
            return true;
        }
        uint32_t Integer()
        {
            if (!Fetch())
                Fail("Syntax Error: Integer List missing");
            return IntegerAt(List_, At_++);
        }
        double Float()
        {
            if (!Fetch())
                Fail("Syntax Error: Integer List missing");
            return Owner_.FloatAt(List_, At_++);
        }

    private:
        TBinaryConverter& Owner_;
        uint16_t Code_;
        TToken List_;
        uint32_t At_ = 0;
    };

    void ConvertMesh(std::string_view type, std::string_view name, int depth)
    {
        ExpectOpenBrace();
        OpenBlock(type, name);
        const uint32_t vertices = SingleInteger();
        // Each vertex needs three floats, so with 100 bytes left and 4-byte floats at most 8
        // vertices may be claimed. The check comes before any text is written for them.
        if (vertices > (Data_.size() - Pos_) / (3 * FloatBytes_))
            throw EKorvelaError("The binary X file claims " + std::to_string(vertices) +
                                " vertices, more than it holds");
        Line(std::to_string(vertices) + ";");
        TListCursor floats(*this, tkFloatList);
        for (uint32_t i = 0; i < vertices; ++i) {
            Indent();
            for (int k = 0; k < 3; ++k) {
                AppendFixed(floats.Float());
                Out_ += ';';
            }
            // Vertices are written as "x;y;z;," and faces as "3;0,1,2;,", with the last of each
            // closed by ";;".
            Out_ += i + 1 == vertices ? ";\r\n" : ",\r\n";
        }
        // A new cursor starts at the next token, so the face indices must follow the vertex floats
        // in integer lists of their own.
        TListCursor integers(*this, tkIntegerList);
        // The face count is not checked in advance; a corner read fails once the data has no more
        // integer lists.
        const uint32_t faces = integers.Integer();
        Line(std::to_string(faces) + ";");
        for (uint32_t i = 0; i < faces; ++i) {
            Indent();
            const uint32_t corners = integers.Integer();
            AppendInteger(corners);
            Out_ += ';';
            for (uint32_t k = 0; k < corners; ++k) {
                if (k > 0)
                    Out_ += ',';
                AppendInteger(integers.Integer());
            }
            Out_ += i + 1 == faces ? ";;\r\n" : ";,\r\n";
            Progress_.Check(Pos_);
        }
        ConvertChildren(depth, true, false);
        CloseBlock();
    }

    void ConvertTextureCoords(std::string_view name)
    {
        ExpectOpenBrace();
        OpenBlock("MeshTextureCoords", name);
        // The count is not checked in advance; reading fails once the float lists run out.
        const uint32_t count = SingleInteger();
        Line(std::to_string(count) + ";");
        TListCursor floats(*this, tkFloatList);
        for (uint32_t i = 0; i < count; ++i) {
            Indent();
            AppendFixed(floats.Float());
            Out_ += ';';
            AppendFixed(floats.Float());
            Out_ += i + 1 == count ? ";;\r\n" : ";,\r\n";
        }
        ExpectCloseBrace();
        CloseBlock();
    }

    void ConvertMaterialList(std::string_view name, int depth)
    {
        ExpectOpenBrace();
        OpenBlock("MeshMaterialList", name);
        const TToken list = Next();
        if (list.Code != tkIntegerList)
            Fail("Syntax Error: Integer List missing");
        // Writes the list's integers one per line: the material count, the face count and each
        // face's material index.
        for (uint32_t i = 0; i < list.Count; ++i)
            Line(std::to_string(IntegerAt(list, i)) + ";");
        // The materials inside may be given in full or as "{ name }" references.
        ConvertChildren(depth, true, true);
        CloseBlock();
    }

    void ConvertMaterial(std::string_view name, int depth)
    {
        ExpectOpenBrace();
        OpenBlock("Material", name);
        const TToken list = Next();
        if (list.Code != tkFloatList)
            Fail("Syntax Error: Real List missing");
        // Eleven floats in the X format's order: face colour RGBA, specular power, specular RGB
        // and emissive RGB, written as four lines of 4, 1, 3 and 3 values.
        if (list.Count != 11)
            Fail("Error: Insufficient Reals in material");
        const auto numbers = [&](uint32_t first, uint32_t count) {
            Indent();
            for (uint32_t i = first; i < first + count; ++i) {
                AppendFixed(FloatAt(list, i));
                Out_ += ';';
            }
            // Lines of several values end with ";;" and the single power value with ";", as in
            // "1.000000;0.000000;0.000000;1.000000;;".
            Out_ += count > 1 ? ";\r\n" : "\r\n";
        };
        numbers(0, 4);
        numbers(4, 1);
        numbers(5, 3);
        numbers(8, 3);
        for (;;) {
            const TToken token = Next();
            if (token.Code == tkCloseBrace)
                break;
            if (token.Code == tkEnd)
                Fail("Syntax Error: } missing");
            if (token.Code != tkName)
                Fail("Syntax Error: Name or \"}\" expected");
            // Both spellings are accepted and written out as TextureFilename, with the file name
            // quoted as it stands.
            if (token.Text == "TextureFilename" || token.Text == "TextureFileName") {
                if (Peek().Code == tkName)
                    Next();
                ExpectOpenBrace();
                const TToken file = Next();
                if (file.Code != tkString)
                    Fail("Syntax Error: String missing");
                const uint16_t end = Next().Code;
                if (end != tkSemicolon && end != tkComma)
                    Fail("Syntax Error: Semicolon missing");
                ExpectCloseBrace();
                OpenBlock("TextureFilename", {});
                std::string quoted = "\"";
                quoted += file.Text;
                quoted += "\";";
                Line(quoted);
                CloseBlock();
            } else {
                // Any other named object inside a material is treated as mesh content.
                ConvertObject(token.Text, depth + 1, true);
            }
        }
        CloseBlock();
    }

    void ConvertHeader(std::string_view name)
    {
        ExpectOpenBrace();
        OpenBlock("Header", name);
        const TToken list = Next();
        if (list.Code != tkIntegerList)
            Fail("Syntax Error: Integer List missing");
        for (uint32_t i = 0; i < list.Count; ++i)
            Line(std::to_string(IntegerAt(list, i)) + ";");
        ExpectCloseBrace();
        CloseBlock();
    }

    // The first three groups are stored little-endian and are reversed, and the last eight bytes
    // are written in order: the bytes 00 01 ... 0F become <03020100-0504-0706-0809-0A0B0C0D0E0F>.
    static std::string GUIDText(const char* bytes)
    {
        const auto hex = [](std::string& text, const char* at, int count, bool reversed) {
            static const char digits[] = "0123456789ABCDEF";
            for (int i = 0; i < count; ++i) {
                const auto b = static_cast<unsigned char>(at[reversed ? count - 1 - i : i]);
                text += digits[b >> 4];
                text += digits[b & 15];
            }
        };
        std::string text = "<";
        hex(text, bytes, 4, true);
        text += '-';
        hex(text, bytes + 4, 2, true);
        text += '-';
        hex(text, bytes + 6, 2, true);
        text += '-';
        hex(text, bytes + 8, 4, false);
        text += '-';
        hex(text, bytes + 12, 4, false);
        text += '>';
        return text;
    }

    void ConvertTemplate()
    {
        const TToken name = Next();
        if (name.Code != tkName)
            Fail("Syntax Error: Name Missing");
        ExpectOpenBrace();
        const TToken guid = Next();
        if (guid.Code != tkGUID)
            Fail("Syntax Error: GUID Missing");
        std::string header = "template ";
        header += name.Text;
        header += " {";
        Line(header);
        ++Level_;
        Line(GUIDText(guid.List));
        std::string line;
        for (;;) {
            const TToken token = Next();
            if (token.Code == tkCloseBrace)
                break;
            if (token.Code == tkEnd)
                Fail("Syntax Error: } missing");
            std::string word;
            switch (token.Code) {
            case tkName:
                word = token.Text;
                break;
            case tkInteger:
                word = std::to_string(token.Integer);
                break;
            case tkGUID:
                word = GUIDText(token.List);
                break;
            case tkOpenParen:
                word = "(";
                break;
            case tkCloseParen:
                word = ")";
                break;
            case tkOpenBracket:
                word = "[";
                break;
            case tkCloseBracket:
                word = "]";
                break;
            case tkOpenAngle:
                word = "<";
                break;
            case tkCloseAngle:
                word = ">";
                break;
            case tkDot:
                word = ".";
                break;
            case tkComma:
                word = ",";
                break;
            case tkSemicolon:
                word = ";";
                break;
            default:
                // Codes 40 to 52 are the type words, so code 41 writes DWORD.
                if (token.Code >= 40 && token.Code < 40 + std::size(TypeWords))
                    word = TypeWords[token.Code - 40];
                else
                    Fail("Syntax Error: Name or \"}\" expected");
            }
            // Words are separated by spaces, except after an opening bracket and before closing
            // brackets, ";" and ",". A line ends at ";", or at "]" when the line began with "[".
            // Example: array FLOAT v [ n ] ; becomes "array FLOAT v [n];", and [ Material ]
            // becomes "[Material]".
            const bool glued = line.empty() || line.back() == '(' || line.back() == '<' || line.back() == '[' ||
                               word == ";" || word == "]" || word == ">" || word == ")" || word == ",";
            if (!glued)
                line += ' ';
            line += word;
            if (word == ";" || (word == "]" && line.front() == '[')) {
                Line(line);
                line.clear();
            }
        }
        if (!line.empty())
            Line(line);
        --Level_;
        Line("}");
        // A blank line separates one template from the next.
        Line("");
    }
};

} // namespace

std::string XFileBinaryToText(std::string_view data, const TProgressCallback& progress, int32_t progressScale,
                              int32_t progressOffset)
{
    TXFileInfo info;
    ReadXFileHeader(data, info);
    // Only binary files are converted; the header's float size selects 4- or 8-byte floats.
    if (info.Format != xfBinary)
        throw EKorvelaError("Only Binary Files Support");
    TBinaryConverter converter(data, TStreamProgress(progress, data.size(), progressScale, progressOffset),
                               info.FloatSize);
    try {
        return converter.Convert();
    } catch (const EKorvelaError& e) {
        // A failure gains the offset of the token being read, as in "byte 120: Syntax Error: }
        // missing". Other exception types pass through unchanged.
        throw EKorvelaError("byte " + std::to_string(converter.Position()) + ": " + e.what());
    }
}

} // namespace kv
