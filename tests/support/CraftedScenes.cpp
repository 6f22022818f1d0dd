#include "support/CraftedScenes.h"

namespace kv::test::crafted {

std::string Repeat(const std::string& piece, size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

std::string Scene(const std::string& frameInside)
{
    return "<OpenGLXML>\n<GLFrame>\n" + frameInside + "</GLFrame>\n</OpenGLXML>\n";
}

// A mesh of `triangles` faces whose corners are all the one vertex.
std::string OnePointMesh(size_t triangles)
{
    return "xof 0302txt 0032\nMesh Point { 1; 0;0;0;;\n" + std::to_string(triangles) + ";\n" +
           Repeat("3;0,0,0;,\n", triangles - 1) + "3;0,0,0;;\n}\n";
}

// One face of `corners` corners on a ring whose heights vary, so the fan's triangles all differ
// in their normals and meet at its first corner.
std::string HugePolygon(size_t corners)
{
    std::string text = "xof 0302txt 0032\nMesh Ring { " + std::to_string(corners) + ";\n";
    for (size_t i = 0; i < corners; ++i)
        text += std::to_string(i % 97) + ";" + std::to_string(i % 89) + ";" + std::to_string(i % 7) +
                (i + 1 == corners ? ";;\n" : ";,\n");
    text += "1;\n" + std::to_string(corners) + ";";
    for (size_t i = 0; i < corners; ++i)
        text += std::to_string(i) + (i + 1 == corners ? ";;\n" : ",");
    return text + "}\n";
}

// A textured quad whose material names `texture`.
std::string TexturedQuad(const std::string& texture)
{
    return "xof 0302txt 0032\nMesh Quad { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;;\n 1; 4;0,1,2,3;;\n"
           " MeshTextureCoords { 4; 0;0;, 1;0;, 1;1;, 0;1;; }\n"
           " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 10; 0;0;0;; 0;0;0;; TextureFilename { \"" +
           texture + "\"; } } }\n}\n";
}

} // namespace kv::test::crafted
