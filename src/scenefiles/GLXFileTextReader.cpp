#include "scenefiles/GLXFileTextReader.h"

#include "PlainDecimal.h"
#include "SceneBudget.h"
#include "gl/FloatText.h"
#include "platform/KVError.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace kv {

namespace {

enum TBlockType {
    btTemplate,
    btFrameTransformMatrix,
    btFrame,
    btXSkinMeshHeader,
    btMeshTextureCoords,
    btMeshMaterialList,
    btMeshNormals,
    btMesh,
    btMaterial,
    btSkinWeights,
    btTextureFilename,
    btAnimationSet,
    btAnimationKey,
    btAnimation,
    btHeader,
    btUnknown,
    btOpenBrace,
    btCloseBrace,
    btEnd,
};

constexpr std::array<const char*, 15> BlockNames = {
    "template",         "FrameTransformMatrix", "Frame",        "XSkinMeshHeader", "MeshTextureCoords",
    "MeshMaterialList", "MeshNormals",          "Mesh",         "Material",        "SkinWeights",
    "TextureFilename",  "AnimationSet",         "AnimationKey", "Animation",       "Header"};

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Nested frames recurse; a file cannot make the reader run out of stack.
constexpr int MaxFrameDepth = 200;

// The smallest text a number takes ("0;"): counts that need more than the rest of the file can
// hold are refused before anything is allocated for them.
constexpr size_t MinNumberChars = 2;

using TMatrix = std::array<double, 16>;
constexpr TMatrix Identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class TXTextParser {
public:
    TXTextParser(TGLMeshList& meshes, std::string_view text, bool append, TStreamProgress progress,
                 const TXTextureLoader& loadTexture)
        : Meshes_(meshes), Text_(text), Append_(append), Progress_(progress), LoadTexture_(loadTexture)
    {
    }

    // Where the reading is: after a failure, the byte it failed at.
    size_t Position() const { return std::min(Pos_, Text_.size()); }

    void Read()
    {
        Pos_ = 16;
        for (;;) {
            switch (NextToken()) {
            case btEnd:
                return;
            case btCloseBrace:
                break;
            case btOpenBrace:
                SkipToMatchingBrace();
                break;
            case btFrame:
                ReadFrame(0);
                break;
            case btMesh:
                ReadMesh();
                break;
            case btMaterial: {
                auto material = std::make_shared<const TXMaterial>(ReadMaterial());
                // The first material of a name is the one references find.
                Library_.emplace(material->Name, std::move(material));
                break;
            }
            default:
                SkipBlock();
                break;
            }
        }
    }

private:
    TGLMeshList& Meshes_;
    std::string_view Text_;
    bool Append_;
    TStreamProgress Progress_;
    const TXTextureLoader& LoadTexture_;
    size_t Pos_ = 0;
    std::string Word_;
    std::unordered_map<std::string, std::shared_ptr<const TXMaterial>> Library_;
    TMatrix Matrix_ = Identity;
    int32_t MeshCounter_ = 0;
    int64_t NewMeshes_ = 0;

    bool AtEnd()
    {
        Progress_.Check(Pos_);
        return Pos_ >= Text_.size();
    }
    char Peek() const { return Text_[Pos_]; }

    [[noreturn]] void Fail(const std::string& message) const { throw EKorvelaError(message); }

    // Blanks, control characters and comments ("#" or "/" to the end of the line).
    void SkipBlanks()
    {
        while (!AtEnd()) {
            const auto c = static_cast<unsigned char>(Peek());
            if (c <= 32) {
                ++Pos_;
            } else if (c == '#' || c == '/') {
                const size_t end = Text_.find('\n', Pos_);
                Pos_ = end == std::string_view::npos ? Text_.size() : end + 1;
            } else {
                return;
            }
        }
    }

    // A word: characters 34 to 127. A character outside that range that starts a token is
    // taken as a word of its own, so the reader always moves on.
    std::string_view ReadWord()
    {
        const size_t start = Pos_;
        while (Pos_ < Text_.size()) {
            const auto c = static_cast<unsigned char>(Text_[Pos_]);
            if (c < 34 || c > 127)
                break;
            ++Pos_;
        }
        if (Pos_ == start)
            ++Pos_;
        return Text_.substr(start, Pos_ - start);
    }

    TBlockType NextToken()
    {
        SkipBlanks();
        if (AtEnd())
            return btEnd;
        if (Peek() == '{') {
            ++Pos_;
            return btOpenBrace;
        }
        if (Peek() == '}') {
            ++Pos_;
            return btCloseBrace;
        }
        const std::string_view word = ReadWord();
        for (size_t i = 0; i < BlockNames.size(); ++i)
            if (SameIgnoringCase(word, BlockNames[i]))
                return static_cast<TBlockType>(i);
        return btUnknown;
    }

    // A name: up to a blank, a brace or a character outside 34..127; empty when "{" follows.
    std::string ReadName()
    {
        SkipBlanks();
        const size_t start = Pos_;
        while (Pos_ < Text_.size()) {
            const auto c = static_cast<unsigned char>(Text_[Pos_]);
            if (c < 34 || c > 127 || c == '{' || c == '}')
                break;
            ++Pos_;
        }
        return std::string(Text_.substr(start, Pos_ - start));
    }

    // Moves past the next "{"; false when the data ends first.
    bool SkipPastOpenBrace()
    {
        const size_t brace = Text_.find('{', Pos_);
        if (brace == std::string_view::npos) {
            Pos_ = Text_.size();
            return false;
        }
        Pos_ = brace + 1;
        Progress_.Check(Pos_);
        return true;
    }

    void ExpectOpenBrace()
    {
        if (!SkipPastOpenBrace())
            Fail("Syntax Error");
    }

    // After a "{": moves past its matching "}", or to the end of the data.
    void SkipToMatchingBrace()
    {
        int64_t depth = 1;
        while (Pos_ < Text_.size()) {
            const char c = Text_[Pos_++];
            if (c == '{')
                ++depth;
            else if (c == '}' && --depth == 0)
                break;
            if ((Pos_ & 0xFFFF) == 0)
                Progress_.Check(Pos_);
        }
    }

    void SkipBlock()
    {
        if (SkipPastOpenBrace())
            SkipToMatchingBrace();
    }

    void SkipPastCloseBrace()
    {
        const size_t brace = Text_.find('}', Pos_);
        Pos_ = brace == std::string_view::npos ? Text_.size() : brace + 1;
    }

    // The characters up to the next "," or ";" (which is consumed), "//" comments removed, trimmed.
    std::string_view NumberText()
    {
        SkipBlanks();
        const size_t start = Pos_;
        size_t end = start;
        while (end < Text_.size() && Text_[end] != ',' && Text_[end] != ';')
            ++end;
        if (end >= Text_.size())
            Fail("Unexpected end of the file: a number is missing");
        Pos_ = end + 1;
        std::string_view piece = Text_.substr(start, end - start);
        const size_t comment = piece.find("//");
        if (comment != std::string_view::npos) {
            // The number continues after the comment's line ends.
            const size_t lineEnd = piece.find('\n', comment);
            Word_ = std::string(piece.substr(0, comment));
            if (lineEnd != std::string_view::npos)
                Word_ += piece.substr(lineEnd + 1);
            piece = Word_;
        }
        while (!piece.empty() && static_cast<unsigned char>(piece.back()) <= 32)
            piece.remove_suffix(1);
        while (!piece.empty() && static_cast<unsigned char>(piece.front()) <= 32)
            piece.remove_prefix(1);
        return piece;
    }

    // The reading position after blanks, for the fast paths below; npos when the data ends.
    size_t NumberStart()
    {
        size_t p = Pos_;
        while (p < Text_.size() && static_cast<unsigned char>(Text_[p]) <= 32)
            ++p;
        return p;
    }

    // Ends a fast-path number that stops at `end`: true, past its separator, when a "," or ";"
    // follows at once. Anything else (blanks, comments, junk) is left to the general path, which
    // then reads the same characters and gives the same value or message.
    bool EndFastNumber(const char* end)
    {
        const size_t at = static_cast<size_t>(end - Text_.data());
        if (at >= Text_.size() || (Text_[at] != ',' && Text_[at] != ';'))
            return false;
        Pos_ = at + 1;
        Progress_.Check(Pos_);
        return true;
    }

    // Only finite numbers: an infinite or NaN coordinate, normal, matrix or material value would
    // load and then draw nothing.
    double ReadFloat()
    {
        const size_t start = NumberStart();
        double fast = 0;
        if (const char* end = ParseFiniteNumber(Text_.data() + start, Text_.data() + Text_.size(), fast);
            end && EndFastNumber(end))
            return fast;
        const std::string_view text = NumberText();
        const double value = ParseFloat(text, "number in the X file");
        if (!std::isfinite(value))
            Fail("Expected a finite number in the X file, found \"" + std::string(text) + "\"");
        return value;
    }

    int32_t ReadInteger()
    {
        const size_t start = NumberStart();
        int32_t value = 0;
        if (start < Text_.size()) {
            const auto [end, error] = std::from_chars(Text_.data() + start, Text_.data() + Text_.size(), value);
            if (error == std::errc() && end != Text_.data() + start && EndFastNumber(end))
                return value;
        }
        const std::string_view text = NumberText();
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size())
            Fail("'" + std::string(text) + "' is not a valid integer value");
        return value;
    }

    // A count read from the file, refused when the rest of the file cannot hold `perItem`
    // numbers for each item.
    int32_t ReadCount(const std::string& what, size_t perItem)
    {
        const int32_t count = ReadInteger();
        const size_t left = Text_.size() - std::min(Pos_, Text_.size());
        if (count < 0 || static_cast<size_t>(count) > left / (perItem * MinNumberChars))
            Fail("The file claims " + std::to_string(count) + " " + what + ", more than it can hold");
        return count;
    }

    // The separator after a vector or a face: a "," or ";" after optional blanks.
    void SkipSeparator()
    {
        SkipBlanks();
        if (!AtEnd() && (Peek() == ',' || Peek() == ';'))
            ++Pos_;
    }

    // The file's (x, y, z) in the scene: moved by the frame's matrix when there is one, z mirrored.
    static Vector3D Placed(double x, double y, double z, const TMatrix* matrix)
    {
        if (!matrix)
            return {x, y, -z};
        const TMatrix& m = *matrix;
        return {x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
                -(x * m[2] + y * m[6] + z * m[10] + m[14])};
    }

    static bool Finite(const Vector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

    Vector3D ReadVector(bool transform)
    {
        const double x = ReadFloat();
        const double y = ReadFloat();
        const double z = ReadFloat();
        SkipSeparator();
        const Vector3D v = Placed(x, y, z, transform ? &Matrix_ : nullptr);
        if (transform && !Finite(v))
            Fail("A vertex leaves the range of numbers when its frame's matrix moves it");
        return v;
    }

    // Vectors read ahead from `Start` on a second thread.
    struct TVectorRun {
        size_t Start = 0;
        std::vector<Vector3D> Vectors;
        std::vector<size_t> Ends; // the position after each vector
    };

    // Reads up to `limit` vectors from `run.Start` as ReadVector would there, while they take
    // only its quick way: plain numbers each ended by its separator, no comments, finite results.
    // It stops, without a message, at the first that does not (the general reading takes over).
    void ReadPlainVectors(TVectorRun& run, size_t limit, const TMatrix* matrix, const std::stop_token& stop) const
    {
        const char* const first = Text_.data();
        const char* const last = first + Text_.size();
        const char* at = first + run.Start;
        // Started near the middle, it reads about half the list: room for that and a little more
        // spares the copies of growing vectors.
        run.Vectors.reserve(limit / 2 + limit / 8);
        run.Ends.reserve(limit / 2 + limit / 8);
        const auto skipBlanks = [&] {
            while (at != last && static_cast<unsigned char>(*at) <= 32)
                ++at;
        };
        while (run.Vectors.size() < limit) {
            if ((run.Vectors.size() & 0xFFF) == 0 && stop.stop_requested())
                return;
            std::array<double, 3> xyz{};
            for (double& value : xyz) {
                skipBlanks();
                at = ParseFiniteNumber(at, last, value);
                if (!at || at == last || (*at != ',' && *at != ';'))
                    return;
                ++at;
            }
            skipBlanks();
            if (at != last && (*at == '#' || *at == '/'))
                return;
            if (at != last && (*at == ',' || *at == ';'))
                ++at;
            const Vector3D v = Placed(xyz[0], xyz[1], xyz[2], matrix);
            if (matrix && !Finite(v))
                return;
            run.Vectors.push_back(v);
            run.Ends.push_back(static_cast<size_t>(at - first));
        }
    }

    // Long lists are read by two threads: after a sample of vectors gives their length in the
    // text, a second thread starts at the first vector end (";,") past the guessed middle. When
    // this thread's reading arrives exactly there, it takes the second thread's vectors as the
    // ones it would have read itself (the same reading from the same place); otherwise they
    // are dropped. Where the second thread stopped early, this one reads on the general way,
    // so values and messages are those of one thread.
    void ReadVectors(std::vector<Vector3D>& out, int32_t count, bool transform)
    {
        constexpr int32_t Sample = 1024;
        constexpr int32_t LeastToSplit = 1 << 16;
        const size_t listStart = Pos_;
        const TMatrix matrix = Matrix_;
        TVectorRun run;
        std::optional<std::jthread> helper; // after `run`: joined before it goes
        for (int32_t i = 0; i < count; ++i) {
            if (i == Sample && count >= LeastToSplit && std::thread::hardware_concurrency() > 1) {
                const size_t perVector = (Pos_ - listStart) / Sample;
                const size_t guess = Pos_ + perVector * size_t(count - Sample) / 2;
                const size_t end = guess < Text_.size() ? Text_.find(";,", guess) : std::string_view::npos;
                if (end != std::string_view::npos) {
                    run.Start = end + 2;
                    try {
                        helper.emplace([this, &run, &matrix, transform,
                                        limit = size_t(count - Sample)](const std::stop_token& stop) {
                            ReadPlainVectors(run, limit, transform ? &matrix : nullptr, stop);
                        });
                    } catch (const std::system_error&) {
                        // No thread to be had: one reads it all.
                    }
                }
            }
            if (helper && Pos_ == run.Start) {
                helper->join();
                helper.reset();
                const size_t take = std::min(run.Vectors.size(), size_t(count - i));
                if (take > 0) {
                    out.insert(out.end(), run.Vectors.begin(), run.Vectors.begin() + std::ptrdiff_t(take));
                    Pos_ = run.Ends[take - 1];
                    Progress_.Check(Pos_);
                    i += int32_t(take) - 1;
                    continue;
                }
            }
            out.push_back(ReadVector(transform));
        }
        if (helper)
            helper->request_stop();
    }

    // A vector count and the vectors, then a face count and the faces.
    void ReadVertexList(TVertexList& list, bool transform, const char* what)
    {
        const int32_t vertices = ReadCount(std::string(what) == "vertex" ? "vertices" : "normals", 3);
        list.Vectors.clear();
        list.Vectors.reserve(static_cast<size_t>(vertices));
        ReadVectors(list.Vectors, vertices, transform);
        SkipSeparator();
        list.FaceCount = ReadCount("faces", 2);
        list.FaceIndices.clear();
        // Triangles mostly: a count and three corners a face (the count check bounds it by the text).
        list.FaceIndices.reserve(size_t(list.FaceCount) * 4);
        for (int32_t i = 0; i < list.FaceCount; ++i) {
            const int32_t corners = ReadCount("face corners", 1);
            list.FaceIndices.push_back(corners);
            for (int32_t k = 0; k < corners; ++k) {
                const int32_t index = ReadInteger();
                if (index < 0 || index >= vertices)
                    Fail("Face " + std::to_string(i) + " refers to " + what + " " + std::to_string(index) +
                         ", but there are " + std::to_string(vertices));
                list.FaceIndices.push_back(index);
            }
            SkipSeparator();
        }
    }

    // Calls `corner(fileFace, a, b, c)` for each triangle of the faces, in the reversed corner
    // order that keeps faces front-facing after the mirroring.
    template <typename TTriangle> static void ForEachTriangle(const TVertexList& list, TTriangle triangle)
    {
        size_t at = 0;
        for (int32_t face = 0; face < list.FaceCount; ++face) {
            const auto k = static_cast<size_t>(list.FaceIndices[at]);
            const int32_t* r = list.FaceIndices.data() + at + 1;
            if (k == 3) {
                triangle(face, r[2], r[1], r[0]);
            } else if (k == 4) {
                triangle(face, r[3], r[2], r[0]);
                triangle(face, r[2], r[1], r[0]);
            } else if (k >= 5) {
                for (size_t i = 1; i + 1 < k; ++i)
                    triangle(face, r[0], r[i + 1], r[i]);
            }
            at += k + 1;
        }
    }

    static int64_t TriangleCount(const TVertexList& list)
    {
        int64_t triangles = 0;
        ForEachTriangle(list, [&](int32_t, int32_t, int32_t, int32_t) { ++triangles; });
        return triangles;
    }

    void ReadFrame(int depth)
    {
        if (depth >= MaxFrameDepth)
            Fail("Frames nested more than " + std::to_string(MaxFrameDepth) + " deep");
        ReadName();
        ExpectOpenBrace();
        for (;;) {
            const TBlockType token = NextToken();
            if (token == btEnd || token == btCloseBrace)
                break;
            if (token == btFrameTransformMatrix) {
                ExpectOpenBrace();
                for (double& m : Matrix_)
                    m = ReadFloat();
                SkipPastCloseBrace();
            } else if (token == btFrame) {
                ReadFrame(depth + 1);
            } else if (token == btMesh) {
                ReadMesh();
            } else if (token == btOpenBrace) {
                SkipToMatchingBrace();
            } else {
                SkipBlock();
            }
        }
        Matrix_ = Identity;
    }

    TGLMesh& TargetMesh()
    {
        if (Append_ || MeshCounter_ >= Meshes_.Count()) {
            CheckSceneObjects(++NewMeshes_, Text_.size());
            return *Meshes_.NewMesh();
        }
        return *Meshes_.Mesh(MeshCounter_);
    }

    void ReadMesh()
    {
        TGLMesh& mesh = TargetMesh();
        const uint8_t renderMode = mesh.RenderMode();
        mesh.ResetAll();
        mesh.SetRenderMode(renderMode);
        std::string name = ReadName();
        if (name.empty())
            name = "Mesh" + std::to_string(MeshCounter_);
        mesh.SetName(name);
        ExpectOpenBrace();

        TVertexList list;
        ReadVertexList(list, true, "vertex");
        const auto triangles = static_cast<int32_t>(std::min<int64_t>(TriangleCount(list), INT32_MAX / 3));
        mesh.Reserve(triangles);
        std::vector<int32_t> faceOfTriangle;
        faceOfTriangle.reserve(size_t(triangles));
        std::vector<int32_t> vertexOfCorner;
        // The corners go straight into the lists (no change events per vertex); the face
        // normals follow for all faces at once.
        ForEachTriangle(list, [&](int32_t face, int32_t a, int32_t b, int32_t c) {
            const auto& v = list.Vectors;
            mesh.Vertices.Add(v[size_t(a)]);
            mesh.Vertices.Add(v[size_t(b)]);
            mesh.Vertices.Add(v[size_t(c)]);
            mesh.FaceColor.Add(0xFFFFFFu);
            faceOfTriangle.push_back(face);
            if (LoadTexture_)
                vertexOfCorner.insert(vertexOfCorner.end(), {a, b, c});
        });
        mesh.ResetPose();
        // A failure in the blocks below leaves the mesh as it is: it must already be whole.
        mesh.CalcNormals(false);

        TXMaterialList materials;
        std::vector<Vector2D> texCoords;
        bool hasNormals = false;
        for (;;) {
            const TBlockType token = NextToken();
            if (token == btEnd || token == btCloseBrace)
                break;
            if (token == btMeshNormals) {
                ReadNormals(mesh, list);
                hasNormals = true;
            } else if (token == btMeshMaterialList) {
                materials = ReadMaterialList();
            } else if (token == btMeshTextureCoords) {
                texCoords = ReadTextureCoords();
            } else if (token == btOpenBrace) {
                SkipToMatchingBrace();
            } else {
                SkipBlock();
            }
        }
        ApplyMaterials(mesh, materials, list.FaceCount, faceOfTriangle);
        if (hasNormals) {
            // The face normals made above still hold (the corners have not moved since).
            mesh.DataChanged();
            // Normals the file gives are meant to shade the mesh (as a .txml scene's are).
            mesh.SetRenderMode(rmSmooth);
        } else
            mesh.CalcNormals(true, 89.0);
        mesh.RecalcExtents();
        if (texCoords.size() == list.Vectors.size() && !materials.Materials.empty())
            ApplyTexture(mesh, materials.Materials[0]->TextureFileName, texCoords, vertexOfCorner);
        ++MeshCounter_;
    }

    // The picture as the mesh's enabled texture, the file's (u, v) (v down the picture) as the
    // corners' computed (s, t) with t up, kept as they are until the texture is changed.
    void ApplyTexture(TGLMesh& mesh, const std::string& fileName, const std::vector<Vector2D>& texCoords,
                      const std::vector<int32_t>& vertexOfCorner)
    {
        TBitmap picture;
        if (fileName.empty() || !LoadTexture_ || !LoadTexture_(fileName, picture) || picture.Empty())
            return;
        TGLObjectTexture& texture = *mesh.Texture;
        texture.LoadFromBitmap(picture);
        texture.TextureMode = tmComputed;
        texture.TexCoords.Clear();
        texture.TexCoords.SetCapacity(static_cast<int32_t>(vertexOfCorner.size()));
        for (int32_t vertex : vertexOfCorner) {
            const Vector2D& uv = texCoords[size_t(vertex)];
            texture.TexCoords.Add(Vector2D{uv.x, 1.0 - uv.y});
        }
        texture.Enabled = true;
        texture.Changed();
        mesh.TexCoordsValid = true;
    }

    void ReadNormals(TGLMesh& mesh, const TVertexList& faces)
    {
        ExpectOpenBrace();
        TVertexList normals;
        ReadVertexList(normals, false, "normal");
        bool sameShape = normals.FaceCount == faces.FaceCount && normals.FaceIndices.size() == faces.FaceIndices.size();
        for (size_t at = 0; sameShape && at < faces.FaceIndices.size(); at += size_t(faces.FaceIndices[at]) + 1)
            sameShape = normals.FaceIndices[at] == faces.FaceIndices[at];
        if (!sameShape)
            Fail("The normals of mesh " + mesh.Name() + " are given for faces shaped unlike the mesh's faces");
        mesh.VertexNormals.Clear();
        mesh.Reserve(mesh.FaceCount()); // clearing gave the room back
        ForEachTriangle(normals, [&](int32_t, int32_t a, int32_t b, int32_t c) {
            for (int32_t i : {a, b, c})
                mesh.VertexNormals.Add(normals.Vectors[size_t(i)]);
        });
        SkipPastCloseBrace();
    }

    std::vector<Vector2D> ReadTextureCoords()
    {
        ExpectOpenBrace();
        const int32_t count = ReadCount("texture coordinates", 2);
        std::vector<Vector2D> coords;
        coords.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            const double u = ReadFloat();
            const double v = ReadFloat();
            coords.push_back({u, v});
            SkipSeparator();
        }
        SkipPastCloseBrace();
        return coords;
    }

    Float4 ReadColor(int components)
    {
        Float4 c{0, 0, 0, 1};
        c.r = static_cast<float>(ReadFloat());
        c.g = static_cast<float>(ReadFloat());
        c.b = static_cast<float>(ReadFloat());
        if (components == 4)
            c.a = static_cast<float>(ReadFloat());
        SkipSeparator();
        return c;
    }

    TXMaterial ReadMaterial()
    {
        TXMaterial material;
        material.Name = ReadName();
        ExpectOpenBrace();
        material.FaceColor = ReadColor(4);
        material.Power = ReadFloat();
        material.SpecularColor = ReadColor(3);
        material.EmissiveColor = ReadColor(3);
        for (;;) {
            const TBlockType token = NextToken();
            if (token == btEnd || token == btCloseBrace)
                break;
            if (token == btTextureFilename) {
                ExpectOpenBrace();
                const size_t open = Text_.find('"', Pos_);
                const size_t close = open == std::string_view::npos ? open : Text_.find('"', open + 1);
                if (close != std::string_view::npos) {
                    material.TextureFileName = std::string(Text_.substr(open + 1, close - open - 1));
                    Pos_ = close + 1;
                }
                SkipPastCloseBrace();
            } else if (token == btOpenBrace) {
                SkipToMatchingBrace();
            } else {
                SkipBlock();
            }
        }
        return material;
    }

    std::shared_ptr<const TXMaterial> LibraryMaterial(const std::string& name) const
    {
        if (const auto found = Library_.find(name); found != Library_.end())
            return found->second;
        auto defaults = std::make_shared<TXMaterial>();
        defaults->Name = name;
        return defaults;
    }

    TXMaterialList ReadMaterialList()
    {
        ExpectOpenBrace();
        TXMaterialList list;
        list.MaterialCount = ReadCount("materials", 1);
        const int32_t indexes = ReadCount("face material indexes", 1);
        list.FaceIndexes.reserve(static_cast<size_t>(indexes));
        for (int32_t i = 0; i < indexes; ++i)
            list.FaceIndexes.push_back(ReadInteger());
        SkipSeparator();
        for (;;) {
            const TBlockType token = NextToken();
            if (token == btEnd || token == btCloseBrace)
                break;
            const bool full = static_cast<int32_t>(list.Materials.size()) >= list.MaterialCount;
            if (token == btMaterial) {
                TXMaterial material = ReadMaterial();
                if (!full)
                    list.Materials.push_back(std::make_shared<const TXMaterial>(std::move(material)));
            } else if (token == btOpenBrace) {
                const std::string name = ReadName();
                SkipPastCloseBrace();
                if (!full)
                    list.Materials.push_back(LibraryMaterial(name));
            } else {
                SkipBlock();
            }
        }
        return list;
    }

    static uint32_t ToColor(const Float4& c)
    {
        const auto channel = [](float v) -> uint32_t {
            const double scaled = std::trunc(static_cast<double>(v) * 255.0);
            return scaled <= 0 || scaled != scaled ? 0u : scaled >= 255 ? 255u : static_cast<uint32_t>(scaled);
        };
        return channel(c.r) | (channel(c.g) << 8) | (channel(c.b) << 16);
    }

    // Material 0 gives the mesh its material values; each face takes the colour of its own
    // material, or, when the list has fewer indexes than faces, the whole mesh takes material 0's.
    void ApplyMaterials(TGLMesh& mesh, const TXMaterialList& list, int32_t faces,
                        const std::vector<int32_t>& faceOfTriangle)
    {
        if (list.MaterialCount <= 0)
            return;
        // Slots the list names but does not fill take the default material.
        const TXMaterial defaults;
        const auto material = [&](int32_t i) -> const TXMaterial& {
            return i < static_cast<int32_t>(list.Materials.size()) ? *list.Materials[size_t(i)] : defaults;
        };
        const TXMaterial& first = material(0);
        mesh.LightEmission = first.EmissiveColor;
        mesh.LightSpecular = first.SpecularColor;
        mesh.LightShininess = static_cast<float>(std::clamp(first.Power, 0.0, 128.0));
        if (static_cast<int32_t>(list.FaceIndexes.size()) < faces) {
            mesh.SetColor(ToColor(first.FaceColor));
            return;
        }
        for (int32_t face = 0; face < faces; ++face) {
            const int32_t index = list.FaceIndexes[size_t(face)];
            if (index < 0 || index >= list.MaterialCount)
                Fail("Face " + std::to_string(face) + " of mesh " + mesh.Name() + " uses material " +
                     std::to_string(index) + ", but the list has " + std::to_string(list.MaterialCount));
        }
        for (size_t t = 0; t < faceOfTriangle.size(); ++t) {
            const int32_t index = list.FaceIndexes[size_t(faceOfTriangle[t])];
            mesh.FaceColor.SetFaceColor(static_cast<int32_t>(t), ToColor(material(index).FaceColor));
        }
    }
};

} // namespace

void ReadXFileText(TGLMeshList& meshes, std::string_view text, bool append, const TProgressCallback& progress,
                   int32_t progressScale, int32_t progressOffset, const TXTextureLoader& loadTexture, bool placeByLine)
{
    TXTextParser parser(meshes, text, append, TStreamProgress(progress, text.size(), progressScale, progressOffset),
                        loadTexture);
    try {
        parser.Read();
    } catch (const EKorvelaError& e) {
        if (!placeByLine)
            throw;
        const auto before = text.substr(0, parser.Position());
        const auto line = 1 + std::count(before.begin(), before.end(), '\n');
        throw EKorvelaError("line " + std::to_string(line) + ": " + e.what());
    }
}

} // namespace kv
