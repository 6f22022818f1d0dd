/*
 * Reads and writes the typed values of an XML scene with pugixml. Each property element holds one
 * child element named after its type (String, Boolean, Integer, Float, Vector2D, Vector3D,
 * Quaternion, Float4), and that child's text is the value. Arrays instead hold a Count attribute
 * and comma-separated numbers. Writers append these property/value pairs. Readers use ValueElement
 * or ArrayElement to check the child's name, then trim, parse and refuse non-finite numbers.
 * Progress goes through one callback stored by SetProgress, which ReportProgress then calls, and
 * TArrayText hands out an array's pieces one at a time.
 */
#include "GLXMLGlobal.h"

#include "gl/FloatText.h"
#include "platform/KVError.h"

#include <charconv>
#include <cmath>

namespace kv::xmlscene {

namespace {

// One callback shared by every load in the process: SetProgress replaces it, and an empty callback
// silences ReportProgress.
TProgressCallback Progress;

std::string_view Trim(std::string_view text)
{
    // Only space, tab, CR and LF count as blanks; other whitespace is kept.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only, so "TRUE" matches "true" but other bytes must be equal as they
        // stand.
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// A scene holds finite numbers only: an infinite or NaN coordinate, normal or material value
// would load and then draw nothing (extents of -INF, a blank picture).
template <typename... TValues> void RequireFinite(std::string_view type, std::string_view text, TValues... values)
{
    // The fold is true only when every value is finite, so a call with 1.0 and NaN throws and
    // quotes the trimmed text.
    if (!(std::isfinite(static_cast<double>(values)) && ...))
        throw EKorvelaError("Expected finite numbers in the " + std::string(type) + " text, found \"" +
                            std::string(Trim(text)) + "\"");
}

pugi::xml_node AddValue(pugi::xml_node parent, const char* name, const char* type, const std::string& text)
{
    // Builds <name><type>text</type></name> under the parent and returns the inner type element.
    pugi::xml_node value = parent.append_child(name).append_child(type);
    value.text().set(text.c_str());
    return value;
}

} // namespace

void SetProgress(const TProgressCallback& progress)
{
    Progress = progress;
}

void ReportProgress(int64_t i, int64_t n)
{
    // Reports only when i is a multiple of 500, including 0; for example, i = 1000 and n = 4000
    // reports 25. An n of zero or less is skipped, which keeps the division away from zero.
    if (!Progress || n <= 0 || i % 500 != 0)
        return;
    Progress(static_cast<int32_t>(std::llround(100.0 * static_cast<double>(i) / static_cast<double>(n))));
}

pugi::xml_node AddElement(pugi::xml_node parent, const char* name)
{
    return parent.append_child(name);
}

void WriteString(pugi::xml_node parent, const char* name, const std::string& value)
{
    AddValue(parent, name, "String", value);
}

void WriteBoolean(pugi::xml_node parent, const char* name, bool value)
{
    AddValue(parent, name, "Boolean", value ? "True" : "False");
}

void WriteInteger(pugi::xml_node parent, const char* name, int64_t value)
{
    AddValue(parent, name, "Integer", std::to_string(value));
}

std::string FloatText(double value)
{
    return FormatGeneral(value, ShortFloatDigits, ShortExponentDigits);
}

void WriteFloat(pugi::xml_node parent, const char* name, double value)
{
    AddValue(parent, name, "Float", FloatText(value));
}

void WriteVector2D(pugi::xml_node parent, const char* name, const Vector2D& value)
{
    AddValue(parent, name, "Vector2D", Vector2DToStr(value));
}

void WriteVector3D(pugi::xml_node parent, const char* name, const Vector3D& value)
{
    AddValue(parent, name, "Vector3D", Vector3DToStr(value));
}

void WriteQuaternion(pugi::xml_node parent, const char* name, const Quaternion& value)
{
    AddValue(parent, name, "Quaternion", QuaternionToStr(value));
}

void WriteFloat4(pugi::xml_node parent, const char* name, const Float4& value)
{
    AddValue(parent, name, "Float4", Float4ToStr(value));
}

std::string ArrayIndent(pugi::xml_node arrayElement)
{
    size_t ancestors = 0;
    for (pugi::xml_node node = arrayElement.parent(); node; node = node.parent())
        ++ancestors;
    // Counts every ancestor up to and including the document node, at two spaces each. An array
    // three elements below the document root therefore has three element ancestors plus the
    // document, giving 8 spaces.
    return std::string(2 * ancestors, ' ');
}

pugi::xml_node AddArray(pugi::xml_node parent, const char* name, const char* arrayType, int64_t count)
{
    pugi::xml_node array = parent.append_child(name).append_child(arrayType);
    // The count is cast to long long to match a set_value overload that pugixml provides.
    array.append_attribute("Count").set_value(static_cast<long long>(count));
    return array;
}

void SetArrayText(pugi::xml_node arrayElement, const std::string& text)
{
    arrayElement.text().set(text.c_str());
}

pugi::xml_node FirstElement(pugi::xml_node node)
{
    pugi::xml_node child = node.first_child();
    // Skips text, comment and other non-element nodes, so whitespace between tags never counts as
    // a value.
    while (child && child.type() != pugi::node_element)
        child = child.next_sibling();
    return child;
}

pugi::xml_node NextElement(pugi::xml_node node)
{
    pugi::xml_node next = node.next_sibling();
    while (next && next.type() != pugi::node_element)
        next = next.next_sibling();
    return next;
}

pugi::xml_node ValueElement(pugi::xml_node property, const char* type)
{
    pugi::xml_node value = FirstElement(property);
    if (!value)
        throw EKorvelaError(std::string("The property ") + property.name() + " holds no " + type + " value");
    // The name must match the type exactly and case-sensitively; only the first element child is
    // looked at.
    if (std::string_view(value.name()) != type)
        throw EKorvelaError(std::string("Expected ") + type + ". Found: " + value.name());
    return value;
}

std::string ReadString(pugi::xml_node property)
{
    return ValueElement(property, "String").text().get();
}

int32_t ParseInteger(std::string_view text)
{
    const std::string_view trimmed = Trim(text);
    int32_t value = 0;
    const char* first = trimmed.data();
    const char* last = first + trimmed.size();
    // std::from_chars rejects a leading '+', so one is stepped over first.
    if (first != last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    // The whole trimmed text must be consumed and must fit an int32_t, so "12x", "3000000000" and
    // empty text all throw.
    if (trimmed.empty() || error != std::errc() || end != last)
        throw EKorvelaError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

bool ReadBoolean(pugi::xml_node property)
{
    const std::string_view text = Trim(ValueElement(property, "Boolean").text().get());
    // Empty text reads as false. Besides True and False in any case, an integer is accepted: "2"
    // gives true, "0" gives false, and anything else throws.
    if (text.empty() || EqualsIgnoringCase(text, "False"))
        return false;
    if (EqualsIgnoringCase(text, "True"))
        return true;
    return ParseInteger(text) != 0;
}

int32_t ReadInteger(pugi::xml_node property)
{
    const std::string_view text = ValueElement(property, "Integer").text().get();
    // Blank text reads as 0 rather than failing; ReadFloat below does the same.
    return Trim(text).empty() ? 0 : ParseInteger(text);
}

double ReadFloat(pugi::xml_node property)
{
    const std::string_view text = ValueElement(property, "Float").text().get();
    const double value = Trim(text).empty() ? 0.0 : ParseFloat(text, "Float");
    RequireFinite("Float", text, value);
    return value;
}

Vector2D ReadVector2D(pugi::xml_node property)
{
    const std::string_view text = ValueElement(property, "Vector2D").text().get();
    const Vector2D v = StrToVector2D(text);
    RequireFinite("Vector2D", text, v.x, v.y);
    return v;
}

Vector3D ReadVector3D(pugi::xml_node property)
{
    const std::string_view text = ValueElement(property, "Vector3D").text().get();
    const Vector3D v = StrToVector3D(text);
    RequireFinite("Vector3D", text, v.x, v.y, v.z);
    return v;
}

Quaternion ReadQuaternion(pugi::xml_node property)
{
    const std::string_view text = ValueElement(property, "Quaternion").text().get();
    const Quaternion q = StrToQuaternion(text);
    RequireFinite("Quaternion", text, q.x, q.y, q.z, q.w);
    return q;
}

Float4 ReadFloat4(pugi::xml_node property)
{
    const std::string_view text = ValueElement(property, "Float4").text().get();
    const Float4 f = StrToFloat4(text);
    RequireFinite("Float4", text, f.r, f.g, f.b, f.a);
    return f;
}

int32_t CountAttribute(pugi::xml_node element)
{
    // A missing or empty Count attribute trims to empty, so ParseInteger throws.
    return ParseInteger(element.attribute("Count").value());
}

pugi::xml_node ArrayElement(pugi::xml_node property, const char* arrayType)
{
    pugi::xml_node array = FirstElement(property);
    if (!array)
        throw EKorvelaError(std::string("The property ") + property.name() + " holds no " + arrayType);
    if (std::string_view(array.name()) != arrayType)
        throw EKorvelaError(std::string("Expected: ") + arrayType + ". Found: " + array.name());
    return array;
}

std::string_view TArrayText::Next()
{
    // Pos_ ends one past the last comma-free piece. For "1, 2", the calls return "1" and then "2"
    // with Pos_ at 5, and a third call throws here because 5 exceeds the size of 4.
    if (Pos_ > Text_.size())
        throw EKorvelaError(std::string("The ") + Type_ + " holds fewer numbers than its Count needs");
    const size_t comma = Text_.find(',', Pos_);
    const size_t end = comma == std::string_view::npos ? Text_.size() : comma;
    const std::string_view piece = Trim(Text_.substr(Pos_, end - Pos_));
    Pos_ = end + 1;
    // An empty final piece, as after a trailing comma in "1,2,", counts as missing. An empty piece
    // between two commas is instead handed to the caller's parser.
    if (piece.empty() && comma == std::string_view::npos)
        throw EKorvelaError(std::string("The ") + Type_ + " holds fewer numbers than its Count needs");
    return piece;
}

double TArrayText::NextFloat()
{
    const std::string_view text = Next();
    const double value = ParseFloat(text, Type_);
    // The piece is checked after parsing, so "inf" or "nan" that parse cleanly are still refused.
    RequireFinite(Type_, text, value);
    return value;
}

int32_t TArrayText::NextInteger()
{
    return ParseInteger(Next());
}

} // namespace kv::xmlscene
