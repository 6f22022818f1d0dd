/*
 * Reads a scene from XML text into a base frame, walking the elements depth first and filling each
 * frame's meshes, line objects, 3D strings and child frames as it meets them. ReadXMLScene parses
 * the text with pugixml, and ReadDocument starts ReadFrame on the first element inside the root.
 * Each reader matches children by exact name, ignores names it does not know, and checks sizes
 * once its element has been read. While a read runs, the file-wide State points at the element
 * being read and the object count. On a failure, that element's byte offset becomes the line
 * number in the error.
 */
#include "scenefiles/GLXMLReader.h"

#include "GLXMLGlobal.h"
#include "SceneBudget.h"
#include "gl/GLCubeMap.h"
#include "gl/GLFonts.h"
#include "gl/GLLines.h"
#include "gl/GLMesh.h"
#include "platform/FileIO.h"
#include "platform/KVError.h"

#include <pugixml.hpp>

#include <algorithm>
#include <exception>
#include <string>
#include <string_view>

namespace kv {

namespace {

using namespace xmlscene;

// Exact, case-sensitive match of the element name, so "mesh" does not match "GLMesh".
bool Is(pugi::xml_node node, std::string_view name)
{
    return name == node.name();
}

// What a read keeps besides the frame it fills: the element being read, so that a failure can
// say where it is, and the number of objects made so far.
struct TReadState {
    // Left on the innermost element that failed, because TReading does not restore it while an
    // exception unwinds; ReadDocument turns it into a line number.
    pugi::xml_node Element;
    // Counts the list items of every frame, nested frames included, so CheckSceneObjects sees a
    // running total for the whole file.
    int64_t Objects = 0;
    // The size of the whole text, passed to CheckSceneObjects with each new object.
    size_t FileBytes = 0;
};
// Set only for the length of ReadDocument and reset on every exit, so the readers below may use it
// only while a read is under way.
TReadState* State = nullptr;

// Makes `element` the one being read while it lives; a failure inside leaves it named.
class TReading {
public:
    // Records how many exceptions are already in flight, so the destructor can tell a normal exit
    // from unwinding.
    explicit TReading(pugi::xml_node element) : Previous_(State->Element), Unwinding_(std::uncaught_exceptions())
    {
        State->Element = element;
    }
    ~TReading()
    {
        // If a new exception is unwinding, the failed element is kept in State so the error can
        // point at it; otherwise the parent becomes the current element again.
        if (std::uncaught_exceptions() == Unwinding_)
            State->Element = Previous_;
    }
    TReading(const TReading&) = delete;
    TReading& operator=(const TReading&) = delete;

private:
    pugi::xml_node Previous_;
    int Unwinding_;
};

// Calls `apply` for each element child, in document order.
template <typename TApply> void ForEachChild(pugi::xml_node parent, TApply apply)
{
    // Only element children are visited, so text and comments between elements are skipped, and
    // each child is named in State while `apply` runs.
    for (pugi::xml_node child = FirstElement(parent); child; child = NextElement(child)) {
        const TReading reading(child);
        apply(child);
    }
}

void ReadVector3DArray(pugi::xml_node property, TVector3DArray& target)
{
    // The array's `count` attribute sets how many items are read, three floats each; the target is
    // emptied first, so a repeated element replaces the earlier values rather than adding to them.
    pugi::xml_node array = ArrayElement(property, "Vector3DArray");
    target.Clear();
    const int32_t count = CountAttribute(array);
    TArrayText text(array.text().get(), "Vector3DArray");
    for (int32_t i = 0; i < count; ++i) {
        ReportProgress(i, count);
        Vector3D v;
        v.x = text.NextFloat();
        v.y = text.NextFloat();
        v.z = text.NextFloat();
        target.Add(v);
    }
}

void ReadColorArray(pugi::xml_node property, TGLColorArray& target)
{
    pugi::xml_node array = ArrayElement(property, "ColorArray");
    target.Clear();
    const int32_t count = CountAttribute(array);
    TArrayText text(array.text().get(), "ColorArray");
    for (int32_t i = 0; i < count; ++i) {
        ReportProgress(i, count);
        TColorTriple c;
        // One integer for each channel of the triple, taken in the order they appear in the text.
        for (uint32_t& color : c.Color)
            color = static_cast<uint32_t>(text.NextInteger());
        target.Add(c);
    }
}

void ReadByteArray(pugi::xml_node property, THugeByte& target)
{
    pugi::xml_node array = ArrayElement(property, "ByteArray");
    target.Clear();
    const int32_t count = CountAttribute(array);
    TArrayText text(array.text().get(), "ByteArray");
    for (int32_t i = 0; i < count; ++i) {
        ReportProgress(i, count);
        const int32_t value = text.NextInteger();
        // Each value must fit in a byte: 256 or -1 stops the read with the value in the message.
        if (value < 0 || value > 255)
            throw EKorvelaError("A ByteArray holds " + std::to_string(value) + ", which is not a byte");
        target.Add(static_cast<uint8_t>(value));
    }
}

void ReadIntegerArray(pugi::xml_node property, THugeInteger& target)
{
    pugi::xml_node array = ArrayElement(property, "IntegerArray");
    target.Clear();
    const int32_t count = CountAttribute(array);
    TArrayText text(array.text().get(), "IntegerArray");
    for (int32_t i = 0; i < count; ++i) {
        ReportProgress(i, count);
        target.Add(text.NextInteger());
    }
}

void ReadAnimator(pugi::xml_node element, TGLAnimator& animator)
{
    // The keys must sit in an Array element, which must be the animator's first element child.
    pugi::xml_node array = FirstElement(element);
    if (!array || !Is(array, "Array"))
        throw EKorvelaError(std::string("Expected: Array. Found: ") + (array ? array.name() : "nothing"));
    const int32_t count = CountAttribute(array);
    animator.Keys.Clear();
    pugi::xml_node key = FirstElement(array);
    // Exactly `count` keys are read and any further elements are left alone; a count of 3 with
    // only two keys fails with "Expected 3 animation keys. Found: 2".
    for (int32_t i = 0; i < count; ++i, key = NextElement(key)) {
        if (!key)
            throw EKorvelaError("Expected " + std::to_string(count) + " animation keys. Found: " + std::to_string(i));
        if (!Is(key, "AnimationKey"))
            throw EKorvelaError(std::string("Expected: AnimationKey. Found: ") + key.name());
        // Position must be the key's first element and Rotation the one right after it; the order
        // is fixed.
        pugi::xml_node position = FirstElement(key);
        if (!position || !Is(position, "Position"))
            throw EKorvelaError(std::string("Expected: Position. Found: ") + (position ? position.name() : ""));
        pugi::xml_node rotation = NextElement(position);
        if (!rotation || !Is(rotation, "Rotation"))
            throw EKorvelaError(std::string("Expected: Rotation. Found: ") + (rotation ? rotation.name() : ""));
        // Keys are added in document order, which is the order the animator plays them in.
        TAnimationKey value;
        value.Position = ReadVector3D(position);
        value.Rotation = ReadVector3D(rotation);
        animator.Keys.Add(value);
    }
}

void ReadObject(pugi::xml_node element, TGLObject& object)
{
    ForEachChild(element, [&](pugi::xml_node child) {
        // Unknown children are skipped, and a later duplicate of a field overwrites the earlier
        // value.
        if (Is(child, "Name"))
            object.SetName(ReadString(child));
        else if (Is(child, "ExtentMin"))
            object.SetExtentMin(ReadVector3D(child));
        else if (Is(child, "ExtentMax"))
            object.SetExtentMax(ReadVector3D(child));
        else if (Is(child, "Quaternion"))
            object.Orientation = ReadQuaternion(child);
        else if (Is(child, "Position"))
            object.Position = ReadVector3D(child);
        else if (Is(child, "ResetPos"))
            object.ResetPos = ReadVector3D(child);
        else if (Is(child, "RotationCenter"))
            object.RotationCenter = ReadVector3D(child);
        else if (Is(child, "FlyThrough"))
            object.FlyThrough = ReadBoolean(child);
        else if (Is(child, "Scale"))
            object.SetScale(ReadFloat(child));
        else if (Is(child, "Scale3D"))
            object.Scale3D = ReadVector3D(child);
        else if (Is(child, "Animator"))
            ReadAnimator(child, object.Animator);
    });
}

void ReadBitmapChild(pugi::xml_node child, TGLBaseBitmap& bitmap)
{
    // Width, Height and Image may come in any order, so their agreement is checked only after the
    // whole picture has been read (CheckBitmapSize).
    if (Is(child, "Width"))
        bitmap.Width = ReadInteger(child);
    else if (Is(child, "Height"))
        bitmap.Height = ReadInteger(child);
    else if (Is(child, "Image"))
        ReadByteArray(child, bitmap.Image);
}

// Pixels are uploaded as Width x Height RGBA rows: a picture whose bytes do not match its size
// would be read past its end.
void CheckBitmapSize(const TGLBaseBitmap& bitmap, const char* what)
{
    // Taken in 64 bits so that a large Width times Height cannot overflow; a 2 x 3 picture needs
    // 24 bytes.
    const int64_t needed = int64_t{bitmap.Width} * bitmap.Height * 4;
    // A picture with no bytes passes whatever its size says, so a missing Image is not an error.
    if (bitmap.Image.Count() != 0 && (bitmap.Width < 0 || bitmap.Height < 0 || bitmap.Image.Count() != needed))
        throw EKorvelaError(std::string("The ") + what + " holds " + std::to_string(bitmap.Image.Count()) +
                            " bytes, but " + std::to_string(bitmap.Width) + " x " + std::to_string(bitmap.Height) +
                            " RGBA pixels take " + std::to_string(needed));
}

void ReadCubeMap(pugi::xml_node element, TGLCubeMap& cubeMap)
{
    // Paired by index with Faces(), so this order must follow the order of the faces Faces()
    // returns.
    const char* names[6] = {"LeftMap", "RightMap", "TopMap", "BottomMap", "FrontMap", "BackMap"};
    const auto faces = cubeMap.Faces();
    ForEachChild(element, [&](pugi::xml_node child) {
        // A face child falls through the chain below without a match, so it is read only here.
        for (size_t i = 0; i < faces.size(); ++i)
            if (Is(child, names[i]))
                ForEachChild(child, [&](pugi::xml_node part) { ReadBitmapChild(part, *faces[i]); });
        if (Is(child, "MapMode"))
            cubeMap.MapMode = static_cast<uint8_t>(ReadInteger(child));
        else if (Is(child, "Scale"))
            cubeMap.SetScale(ReadVector3D(child));
        else if (Is(child, "Offset"))
            cubeMap.SetOffset(ReadVector3D(child));
        else if (Is(child, "RPlane"))
            cubeMap.SetRPlane(ReadFloat4(child));
        else if (Is(child, "SPlane"))
            cubeMap.SetSPlane(ReadFloat4(child));
        else if (Is(child, "TPlane"))
            cubeMap.SetTPlane(ReadFloat4(child));
    });
    // Checked after all children, because a face's size and bytes can arrive in separate elements.
    for (size_t i = 0; i < faces.size(); ++i)
        CheckBitmapSize(*faces[i], names[i]);
    // Makes the cube map's pictures be sent again the next time it is used.
    cubeMap.Uploaded = false;
}

void ReadTexture(pugi::xml_node element, TGLObjectTexture& texture)
{
    // The texture's own Width, Height and Image reach ReadBitmapChild through the final else, as
    // does a CubeMap element when the texture has no cube map.
    ForEachChild(element, [&](pugi::xml_node child) {
        if (Is(child, "Enabled"))
            texture.Enabled = ReadBoolean(child);
        else if (Is(child, "Highlight"))
            texture.SetHighlight(ReadBoolean(child));
        else if (Is(child, "TextureMode"))
            texture.TextureMode = static_cast<uint8_t>(ReadInteger(child));
        else if (Is(child, "AutoTextureMap"))
            texture.AutoTextureMap = static_cast<uint8_t>(ReadInteger(child));
        else if (Is(child, "ManualTextureMap"))
            texture.SetManualTextureMap(static_cast<uint8_t>(ReadInteger(child)));
        else if (Is(child, "Scale"))
            texture.SetScale(ReadVector2D(child));
        else if (Is(child, "Offset"))
            texture.SetOffset(ReadVector2D(child));
        else if (Is(child, "Yaw"))
            texture.SetYaw(ReadFloat(child));
        else if (Is(child, "Pitch"))
            texture.SetPitch(ReadFloat(child));
        else if (Is(child, "SPlane"))
            texture.SetSPlane(ReadFloat4(child));
        else if (Is(child, "TPlane"))
            texture.SetTPlane(ReadFloat4(child));
        else if (Is(child, "CubeMap") && texture.CubeMap)
            ReadCubeMap(child, *texture.CubeMap);
        else
            ReadBitmapChild(child, texture);
    });
    // As with the cube map, the size check waits until every child has been read.
    CheckBitmapSize(texture, "texture");
    texture.Changed();
}

void ReadRenderer(pugi::xml_node element, TGLRenderer& renderer)
{
    // A GLObject child fills the renderer's object part (name, position, orientation and so on)
    // through ReadObject.
    ForEachChild(element, [&](pugi::xml_node child) {
        if (Is(child, "GLObject"))
            ReadObject(child, renderer);
        else if (Is(child, "Animator"))
            ReadAnimator(child, renderer.Animator);
        else if (Is(child, "DoAlphaBlend"))
            renderer.DoAlphaBlend = ReadBoolean(child);
        else if (Is(child, "Transparency"))
            renderer.Transparency = ReadFloat(child);
        else if (Is(child, "BlendBackground"))
            renderer.BlendBackground = ReadBoolean(child);
        else if (Is(child, "TransparentDepth"))
            renderer.TransparentDepth = ReadBoolean(child);
        else if (Is(child, "LightEmission"))
            renderer.LightEmission = ReadFloat4(child);
        else if (Is(child, "LightSpecular"))
            renderer.LightSpecular = ReadFloat4(child);
        else if (Is(child, "LightShininess"))
            renderer.LightShininess = static_cast<float>(ReadFloat(child));
        else if (Is(child, "Texture") && renderer.Texture)
            ReadTexture(child, *renderer.Texture);
        else if (Is(child, "Color"))
            renderer.SetColor(static_cast<uint32_t>(ReadInteger(child)));
        else if (Is(child, "RenderMode"))
            renderer.SetRenderMode(static_cast<uint8_t>(ReadInteger(child)));
        else if (Is(child, "DoTwoSidedLighting"))
            renderer.SetDoTwoSidedLighting(ReadBoolean(child));
        else if (Is(child, "DoFrontBackColor"))
            renderer.SetDoFrontBackColor(ReadBoolean(child));
        else if (Is(child, "FrontColor"))
            renderer.SetFrontColor(static_cast<uint32_t>(ReadInteger(child)));
        else if (Is(child, "BackColor"))
            renderer.SetBackColor(static_cast<uint32_t>(ReadInteger(child)));
    });
}

// The viewer draws a mesh by its triangles and indexes every per-face and per-corner list with
// them, so lists that do not match the vertices are refused rather than drawn past their end.
void CheckMeshShape(const TGLMesh& mesh)
{
    // Every three vertices make one face: 9 vertices give 3 faces, which need 3 face normals, 3
    // face colours, and either no vertex normals or 9 of them.
    const int32_t vertices = mesh.Vertices.Count();
    const int32_t faces = vertices / 3;
    const bool fits = vertices % 3 == 0 && mesh.FaceNormals.Count() == faces && mesh.FaceColor.Count() == faces &&
                      (mesh.VertexNormals.Count() == 0 || mesh.VertexNormals.Count() == vertices);
    if (!fits)
        throw EKorvelaError("The mesh " + mesh.Name() + " has " + std::to_string(vertices) + " vertices, " +
                            std::to_string(mesh.FaceNormals.Count()) + " face normals, " +
                            std::to_string(mesh.VertexNormals.Count()) + " vertex normals and " +
                            std::to_string(mesh.FaceColor.Count()) +
                            " face colours, which do not fit together (three vertices to a face)");
}

void ReadMesh(pugi::xml_node element, TGLMesh& mesh)
{
    // Each array is cleared before it is read, so only the last element of each name counts.
    ForEachChild(element, [&](pugi::xml_node child) {
        if (Is(child, "GLRenderer"))
            ReadRenderer(child, mesh);
        else if (Is(child, "Vertices"))
            ReadVector3DArray(child, mesh.Vertices);
        else if (Is(child, "FaceNormals"))
            ReadVector3DArray(child, mesh.FaceNormals);
        else if (Is(child, "VertexNormals"))
            ReadVector3DArray(child, mesh.VertexNormals);
        else if (Is(child, "FaceColor"))
            ReadColorArray(child, mesh.FaceColor);
    });
    // The cached tree, texture coordinates and order belong to the old vertices, so they are
    // marked stale; the extents are then recomputed from the vertices that were just read.
    mesh.OctTreeValid = false;
    mesh.TexCoordsValid = false;
    mesh.Sorted = false;
    mesh.RecalcExtents();
    // The shape check comes last, because the arrays may arrive in any order.
    CheckMeshShape(mesh);
}

void ReadLines(pugi::xml_node element, TGLLines& lines)
{
    ForEachChild(element, [&](pugi::xml_node child) {
        if (Is(child, "GLRenderer"))
            ReadRenderer(child, lines);
        else if (Is(child, "Vertices"))
            ReadVector3DArray(child, lines.Vertices);
        else if (Is(child, "LineColor"))
            ReadIntegerArray(child, lines.LineColor);
    });
    // The file must give exactly one colour per segment that SegmentCount reports, and an even
    // number of vertices.
    const int32_t segments = lines.SegmentCount();
    if (lines.Vertices.Count() % 2 != 0 || lines.LineColor.Count() != segments)
        throw EKorvelaError("The line object " + lines.Name() + " has " + std::to_string(lines.Vertices.Count()) +
                            " vertices and " + std::to_string(lines.LineColor.Count()) +
                            " colours, which do not fit together (two vertices to a segment)");
    // The file keeps no widths or stipples: every segment is drawn plain.
    lines.LineProperties.Clear();
    // One default property for each segment keeps LineProperties the same length as LineColor.
    for (int32_t i = 0; i < segments; ++i)
        lines.LineProperties.Add(TLineProperty{});
    // The segments are filed by the extents when drawn: extents missing from the file (or not
    // matching its vertices) would leave segments out.
    if (lines.Vertices.Count() > 0)
        lines.RecalcExtents();
    else
        lines.OctTreeValid = false;
}

// Depth and a SystemFont element are read; inside SystemFont, Size sets the font's Height.
void ReadFont(pugi::xml_node element, TGL3DFont& font)
{
    ForEachChild(element, [&](pugi::xml_node child) {
        if (Is(child, "Depth"))
            font.SetDepth(ReadFloat(child));
        else if (Is(child, "SystemFont"))
            ForEachChild(child, [&](pugi::xml_node part) {
                if (Is(part, "Charset"))
                    font.Charset = ReadInteger(part);
                else if (Is(part, "Color"))
                    font.Color = static_cast<uint32_t>(ReadInteger(part));
                else if (Is(part, "Name"))
                    font.Name = ReadString(part);
                else if (Is(part, "Size"))
                    font.Height = ReadInteger(part);
                else if (Is(part, "Style")) {
                    // Each flag is set by whether its word appears anywhere in the text, so
                    // "[fsBold,fsItalic]" turns on Bold and Italic and turns off the other two.
                    const std::string style = ReadString(part);
                    font.Bold = style.find("fsBold") != std::string::npos;
                    font.Italic = style.find("fsItalic") != std::string::npos;
                    font.Underline = style.find("fsUnderline") != std::string::npos;
                    font.StrikeOut = style.find("fsStrikeOut") != std::string::npos;
                }
            });
    });
    // Called after every field is set, so that the font is rebuilt from the new values.
    font.Invalidate();
}

void ReadString3D(pugi::xml_node element, TGL3DString& text)
{
    // ReadFont fills the string's own Font in place; the renderer part goes through ReadRenderer
    // like a mesh's.
    ForEachChild(element, [&](pugi::xml_node child) {
        if (Is(child, "GLRenderer"))
            ReadRenderer(child, text);
        else if (Is(child, "Font3D"))
            ReadFont(child, text.Font);
        else if (Is(child, "Text"))
            text.SetText(ReadString(child));
        else if (Is(child, "Justify"))
            text.SetJustify(static_cast<uint8_t>(ReadInteger(child)));
        else if (Is(child, "LineSpacing"))
            text.SetLineSpacing(ReadFloat(child));
        else if (Is(child, "ShowLineBreaks"))
            text.SetShowLineBreaks(ReadBoolean(child));
        else if (Is(child, "RenderMode"))
            text.SetRenderMode(static_cast<uint8_t>(ReadInteger(child)));
        else if (Is(child, "Color"))
            text.SetColor(static_cast<uint32_t>(ReadInteger(child)));
    });
}

// What differs between the four lists of a frame when they are read.
struct TListKind {
    // Only children with this name are read as items; others still use up a place in the count.
    const char* ItemName;
    const char* EmptyMessage; // followed by Count
    const char* CountWord;    // "Expected " Count CountWord ". Found: " i
};

template <typename TAddAndRead> void ReadList(pugi::xml_node element, const TListKind& kind, TAddAndRead addAndRead)
{
    // With no count, or a count of zero or less, the list's children are not looked at.
    const int32_t count = CountAttribute(element);
    if (count <= 0)
        return;
    pugi::xml_node child = FirstElement(element);
    if (!child)
        throw EKorvelaError(kind.EmptyMessage + std::to_string(count));
    // The count attribute decides how many children are visited; children past it are never read.
    for (int32_t i = 0; i < count; ++i, child = NextElement(child)) {
        if (!child)
            throw EKorvelaError("Expected " + std::to_string(count) + kind.CountWord + ". Found: " + std::to_string(i));
        ReportProgress(i, count);
        const TReading reading(child);
        if (Is(child, kind.ItemName)) {
            // The running object total is checked before the item is created and read, so an
            // oversized file stops before adding more.
            CheckSceneObjects(++State->Objects, State->FileBytes);
            addAndRead(child);
        }
    }
}

constexpr TListKind MeshList{"GLMesh", "Empty Mesh list. Expected: ", "Meshes"};
constexpr TListKind LineList{"GLLines", "Empty Line list. Expected: ", "Lines"};
constexpr TListKind StringList{"GL3DString", "Empty 3D String list. Expected: ", " 3D Strings"};
constexpr TListKind FrameList{"GLFrame", "Empty Frame list. Expected: ", " Frames"};

// Frames are read recursively: a file cannot make the reader run out of stack.
constexpr int MaxFrameDepth = 200;

// The base frame starts at depth 0 and each nested frame list adds one, so frame 201 levels down
// fails.
void ReadFrame(pugi::xml_node element, TGLFrame& frame, int depth)
{
    if (depth > MaxFrameDepth)
        throw EKorvelaError("Frames nested more than " + std::to_string(MaxFrameDepth) + " deep");
    ForEachChild(element, [&](pugi::xml_node child) {
        if (Is(child, "GLObject"))
            ReadObject(child, frame);
        else if (Is(child, "GLMeshList"))
            ReadList(child, MeshList, [&](pugi::xml_node item) { ReadMesh(item, *frame.Meshes().NewMesh()); });
        else if (Is(child, "GLLineList"))
            ReadList(child, LineList,
                     [&](pugi::xml_node item) { ReadLines(item, *frame.Lines().Lines(frame.Lines().NewLines())); });
        else if (Is(child, "GLStringList3D"))
            ReadList(child, StringList, [&](pugi::xml_node item) {
                ReadString3D(item, *frame.Strings().String(frame.Strings().NewString()));
            });
        else if (Is(child, "GLFrameList"))
            ReadList(child, FrameList, [&](pugi::xml_node item) {
                ReadFrame(item, *frame.Frames().Frame(frame.Frames().NewFrame()), depth + 1);
            });
    });
}

// Keeps the progress slot set for the read and empties it however the read ends.
struct TProgressScope {
    explicit TProgressScope(const TProgressCallback& progress) { SetProgress(progress); }
    ~TProgressScope() { SetProgress({}); }
};

// The line of a byte of the text, counted from 1.
int64_t LineOf(std::string_view text, size_t offset)
{
    offset = std::min(offset, text.size());
    return 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n');
}

void ReadDocument(TGLFrame& baseFrame, pugi::xml_document& document, const pugi::xml_parse_result& result,
                  std::string_view text)
{
    // pugixml reports a document with no element as its own status, which gets the same message as
    // a root without children.
    if (!result) {
        if (result.status == pugi::status_no_document_element)
            throw EKorvelaError("Empty OpenGL File");
        // A negative parse offset is counted as the text's start.
        const size_t offset = result.offset < 0 ? 0 : static_cast<size_t>(result.offset);
        throw EKorvelaError("line " + std::to_string(LineOf(text, offset)) + ": The scene file is not valid XML: " +
                            result.description() + " at byte " + std::to_string(offset));
    }
    pugi::xml_node root = FirstElement(document);
    if (!root)
        throw EKorvelaError("Empty OpenGL File");
    // The root's first element child is the base frame, whatever its name.
    pugi::xml_node frame = FirstElement(root);
    if (!frame)
        throw EKorvelaError(std::string("The scene file's root element ") + root.name() + " holds no frame");
    TReadState state;
    state.FileBytes = text.size();
    // The state lives on this stack frame, and TForget clears the pointer on every exit, so State
    // never points at a state that is gone.
    State = &state;
    struct TForget {
        ~TForget() { State = nullptr; }
    } forget;
    // Set before reading, so a failure in the base frame itself still has an element to point at.
    state.Element = frame;
    try {
        ReadFrame(frame, baseFrame, 0);
    } catch (const EKorvelaError& e) {
        // pugixml gives a negative offset when it cannot tell where the node started; the error is
        // then rethrown without a line.
        const ptrdiff_t offset = state.Element.offset_debug();
        if (offset < 0)
            throw;
        // Only the scene's own errors get the line prefix; other exceptions pass through as they
        // are.
        throw EKorvelaError("line " + std::to_string(LineOf(text, static_cast<size_t>(offset))) + ": " + e.what());
    }
}

// Whitespace-only text is kept when it is an element's only content (a name of blanks), and line
// breaks are kept as written.
constexpr unsigned ParseOptions = (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata_single;

} // namespace

void ReadXMLScene(TGLFrame& baseFrame, std::string_view text, const TProgressCallback& progress)
{
    // Connects the caller's progress callback for the read and, when the scope ends, sets an empty
    // callback in its place, even if an exception ends the read.
    TProgressScope scope(progress);
    pugi::xml_document document;
    // Parsed from pugixml's own copy, so that the text stays as written for the line of a failure.
    const pugi::xml_parse_result result =
        document.load_buffer(text.data(), text.size(), ParseOptions, pugi::encoding_utf8);
    ReadDocument(baseFrame, document, result, text);
}

void LoadXMLScene(TGLFrame& baseFrame, const std::filesystem::path& fileName, const TProgressCallback& progress)
{
    // The file is read whole before parsing. Scene errors get the file name in front of their
    // message, after the line number added by ReadDocument.
    const std::vector<char> data = ReadWholeFile(fileName);
    try {
        ReadXMLScene(baseFrame, std::string_view(data.data(), data.size()), progress);
    } catch (const EKorvelaError& e) {
        throw EKorvelaError(fileName.string() + ": " + e.what());
    }
}

} // namespace kv
