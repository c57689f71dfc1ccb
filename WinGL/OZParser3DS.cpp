/*
 * Turns a 3DS byte stream into scene objects in two stages. The constructor loads the bytes, and
 * _Walk recurses through the chunk tree, letting _Handle read a chunk's own data and decide
 * whether its sub-chunks are walked. Handlers append to the material, mesh and node lists and then
 * fill the last entry, so the order of chunks in the file decides what belongs to what. References
 * by name are resolved during the walk, which means a material or mesh has to come before the
 * chunk that names it. Parse later joins the records into objects, instances and subsets, and
 * checks face and vertex indices there.
 */
#include "WinGL/OZParser3DS.h"

#include "core/files/OZFileSystem.h"
#include "core/files/OZFindFile.h"
#include "core/text/OZString.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace WINGL {

namespace {

// Chunk ids.
enum : uint16_t
{
    kPrimary = 0x4D4D,
    kMeshData = 0x3D3D,
    kMatEntry = 0xAFFF,
    kMatName = 0xA000,
    kMatAmbient = 0xA010,
    kMatDiffuse = 0xA020,
    kMatSpecular = 0xA030,
    kMatShininess = 0xA040,
    kMatShin2Pct = 0xA041,
    kMatShin3Pct = 0xA042,
    kMatTransparency = 0xA050,
    kMatXpFall = 0xA052,
    kMatRefBlur = 0xA053,
    kMatSelfIlPct = 0xA084,
    kMatTexMap = 0xA200,
    kMatSpecMap = 0xA204,
    kMatReflMap = 0xA220,
    kMatShineMap = 0xA33C,
    kIntPercentage = 0x0030,
    kMatMapName = 0xA300,
    kNamedObject = 0x4000,
    kNamedGeometry = 0x4100,
    kVertexArray = 0x4110,
    kFaceArray = 0x4120,
    kMeshMatGroup = 0x4130,
    kTexVerts = 0x4140,
    kSmoothGroup = 0x4150,
    kMeshMatrix = 0x4160,
    kNamedCamera = 0x4700,
    kDirectLight = 0x4600,
    kEditKeyframe = 0xB000,
    kObjectNodeTag = 0xB002,
    kNodeHeader = 0xB010,
    kPosTrackTag = 0xB020,
    kRotTrackTag = 0xB021,
    kSclTrackTag = 0xB022,
};

// Real models nest a handful of levels; deeper nesting is damage, and would only feed the recursion.
const uint32_t kMaxDepth = 32;
// A header is a 2-byte id followed by a 4-byte length, and that length counts these 6 bytes too.
const uint32_t kHeaderSize = 6;
// A target value for MATENTRY::nTarget that cannot collide with the map slots 1, 2 and 4, which
// serve as targets as well.
const uint32_t kPercentShininess = 102;

// The rotation about an axis (row vectors); an axis of no length turns nothing.
MATRIX RotationAxis(float arg_fX, float arg_fY, float arg_fZ, float arg_fAngle)
{
    const float fLength = std::sqrt(arg_fX * arg_fX + arg_fY * arg_fY + arg_fZ * arg_fZ);
    // Written as a negated comparison so that a NaN length is caught along with zero; dividing by
    // either would spread NaN through the matrix.
    if (!(fLength > 0.0f) || !std::isfinite(fLength))
        return MatrixIdentity();
    const float x = arg_fX / fLength, y = arg_fY / fLength, z = arg_fZ / fLength;
    const float c = std::cos(arg_fAngle), s = std::sin(arg_fAngle), t = 1.0f - c;
    MATRIX m = MatrixIdentity();
    // Worked example: axis (0, 0, 1) with a quarter turn gives c = 0, s = 1, t = 1, so the first
    // row is (0, 1, 0) and the second (-1, 0, 0); the row vector (1, 0, 0) lands on (0, 1, 0).
    m.m[0] = t * x * x + c;
    m.m[1] = t * x * y + s * z;
    m.m[2] = t * x * z - s * y;
    m.m[4] = t * x * y - s * z;
    m.m[5] = t * y * y + c;
    m.m[6] = t * y * z + s * x;
    m.m[8] = t * x * z + s * y;
    m.m[9] = t * y * z - s * x;
    m.m[10] = t * z * z + c;
    return m;
}

// The inverse by cofactors; a matrix that cannot be inverted gives the identity.
MATRIX Inverse(const MATRIX& arg_rM)
{
    const float* a = arg_rM.m;
    float inv[16];
    // The sixteen cofactors are stored already transposed, so dividing them by the determinant is
    // all that remains to be done.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
              a[8] * a[2] * a[5];
    // The first row of the matrix times the first column of the cofactor result is the
    // determinant, so no separate expansion is needed.
    const float fDet = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // A mesh without a usable matrix then passes through Parse as if it had none, instead of
    // filling the scene with infinities.
    if (fDet == 0.0f || !std::isfinite(fDet))
        return MatrixIdentity();
    MATRIX r;
    for (uint32_t i = 0; i < 16; ++i)
        r.m[i] = inv[i] / fDet;
    return r;
}

// The file's bytes from the file's current position to its end. A chunk length is 32 bits, so
// nothing past 4 GiB can belong to a model.
OZVector<uint8_t> ReadAll(OZFile& arg_rFile)
{
    const uint64_t kLimit = 0xFFFFFFFFull;
    OZVector<uint8_t> vData;
    uint8_t abBlock[65536];
    // The limit is tested before each block, so the buffer may pass it by less than one block.
    // Offsets into the buffer are therefore kept in 64 bits elsewhere.
    while (vData.size() < kLimit)
    {
        const uint32_t nRead = arg_rFile.Read(abBlock, sizeof(abBlock));
        if (nRead == 0)
            break;
        vData.insert(vData.end(), abBlock, abBlock + nRead);
    }
    return vData;
}

}   // namespace

// ---- factories ----

OZParser3DS* OZParser3DS::CreateFromFile(const OZStrW& arg_sPath)
{
    if (arg_sPath.empty())
        return nullptr;
    if (!OZFindFile(arg_sPath).IsValid())
        return nullptr;
    if (OZFileSystem::GetExtension(arg_sPath, 0) != L"3ds")
        return nullptr;
    OZFile file(arg_sPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!file.IsOpen())
        return nullptr;
    // The constructor does all the reading, so the file can be closed straight after it; the
    // reader keeps no handle to it.
    OZParser3DS* pReader = new OZParser3DS(file);
    file.Close();
    // Parse adds a mesh only where a node places it, so a model lacking either would yield an
    // empty scene. The new reader is released here because the caller gets null and could not do
    // it.
    if (pReader->_vMeshes.empty() || pReader->_vNodes.empty())
    {
        pReader->Release();
        return nullptr;
    }
    return pReader;
}

OZParser3DS* OZParser3DS::CreateFromStream(const OZAutoInterface<IStream>& arg_piStream, const OZStrW& arg_sExtension)
{
    if (!arg_piStream || arg_sExtension != L".3ds")
        return nullptr;
    OZFile file(arg_piStream);
    OZParser3DS* pReader = new OZParser3DS(file);
    if (pReader->_vMeshes.empty() || pReader->_vNodes.empty())
    {
        pReader->Release();
        return nullptr;
    }
    return pReader;
}

// ---- reading ----

OZParser3DS::OZParser3DS(OZFile& arg_rFile) : _vData(ReadAll(arg_rFile))
{
    // The first chunk's length is not cut to the file's size. This needs no check: _Read stops at
    // the end of the buffer, and a header beyond it reads as id 0, which ends the walk.
    CHUNK root = _ReadHeader(0);
    _Walk(root, 0);
    // The records hold copies of what they need, so the raw bytes are dropped here. The read
    // helpers have nothing to work on after this point.
    _vData = OZVector<uint8_t>();
}

// Copies what is available and zero-fills the rest, so the output is fully written whatever the
// file holds. Example: a chunk of length 10 with 6 bytes consumed is asked for 6 more; 4 are
// copied, 2 become 0, and nConsumed ends at 12.
void OZParser3DS::_Read(CHUNK& arg_rChunk, void* arg_pOut, uint32_t arg_nCount)
{
    const uint64_t nEnd = std::min<uint64_t>(arg_rChunk.nStart + arg_rChunk.nLength, _vData.size());
    const uint64_t nAt = arg_rChunk.nStart + arg_rChunk.nConsumed;
    // nAt can already lie past the end after an earlier over-read; the comparison keeps the
    // unsigned subtraction from wrapping to a huge count.
    const uint64_t nAvailable = nAt < nEnd ? nEnd - nAt : 0;
    const uint32_t nCopy = static_cast<uint32_t>(std::min<uint64_t>(nAvailable, arg_nCount));
    if (nCopy)
        std::memcpy(arg_pOut, _vData.data() + nAt, nCopy);
    std::memset(static_cast<uint8_t*>(arg_pOut) + nCopy, 0, arg_nCount - nCopy);
    // Advances by the full request, even when less was there. The count then passes nLength, which
    // ends the loop in _Walk for a chunk whose data was cut short.
    arg_rChunk.nConsumed += arg_nCount;
}

uint16_t OZParser3DS::_ReadU16(CHUNK& arg_rChunk)
{
    uint8_t ab[2];
    _Read(arg_rChunk, ab, 2);
    // Assembled byte by byte, low byte first, so the result depends neither on the machine's byte
    // order nor on alignment.
    return static_cast<uint16_t>(ab[0] | (ab[1] << 8));
}

uint32_t OZParser3DS::_ReadU32(CHUNK& arg_rChunk)
{
    uint8_t ab[4];
    _Read(arg_rChunk, ab, 4);
    return static_cast<uint32_t>(ab[0]) | (static_cast<uint32_t>(ab[1]) << 8) | (static_cast<uint32_t>(ab[2]) << 16) |
           (static_cast<uint32_t>(ab[3]) << 24);
}

float OZParser3DS::_ReadFloat(CHUNK& arg_rChunk)
{
    const uint32_t nBits = _ReadU32(arg_rChunk);
    float f;
    // Copies the bit pattern instead of casting a pointer, which would break the aliasing rules.
    std::memcpy(&f, &nBits, sizeof(f));
    return f;
}

// The loop is bounded by the chunk: at the latest, the first byte past its end reads as 0. A
// string without a terminator thus ends with the chunk and cannot run into the next one.
OZStrW OZParser3DS::_ReadString(CHUNK& arg_rChunk)
{
    // Up to and including the zero byte; a byte beyond the chunk reads as 0 and ends the text.
    std::string sText;
    for (;;)
    {
        char c;
        _Read(arg_rChunk, &c, 1);
        if (c == 0)
            break;
        sText.push_back(c);
    }
    return OZString::MultiByteToWide(sText, OZString::kEncodingAnsi);
}

// Builds a fresh chunk with the header counted as consumed, so the next _Read starts at the data.
// Example: the bytes 4D 4D 1A 00 00 00 give id 0x4D4D and length 26, which leaves 20 bytes of
// content.
OZParser3DS::CHUNK OZParser3DS::_ReadHeader(uint64_t arg_nAt) const
{
    uint8_t ab[kHeaderSize] = {};
    for (uint32_t i = 0; i < kHeaderSize; ++i)
    {
        if (arg_nAt + i < _vData.size())
            ab[i] = _vData[arg_nAt + i];
    }
    CHUNK chunk;
    chunk.nStart = arg_nAt;
    chunk.nConsumed = kHeaderSize;
    chunk.nId = static_cast<uint16_t>(ab[0] | (ab[1] << 8));
    chunk.nLength = static_cast<uint32_t>(ab[2]) | (static_cast<uint32_t>(ab[3]) << 8) |
                    (static_cast<uint32_t>(ab[4]) << 16) | (static_cast<uint32_t>(ab[5]) << 24);
    return chunk;
}

// Handles one chunk, then its children from wherever the handler stopped reading. At the depth
// limit a chunk's own data is still handled, but its children are not visited.
void OZParser3DS::_Walk(CHUNK& arg_rChunk, uint32_t arg_nDepth)
{
    // Whatever a leaf's handler did not read is passed over with the rest of the chunk.
    if (!_Handle(arg_rChunk) || arg_nDepth >= kMaxDepth)
        return;
    while (arg_rChunk.nConsumed < arg_rChunk.nLength)
    {
        // The loop condition guarantees consumed is below the length, so this cannot wrap. A tail
        // too short for a header is padding or damage and ends the chunk.
        const uint64_t nRemaining = arg_rChunk.nLength - arg_rChunk.nConsumed;
        if (nRemaining < kHeaderSize)
            return;
        CHUNK sub = _ReadHeader(arg_rChunk.nStart + arg_rChunk.nConsumed);
        // Id 0 is also what a header beyond the end of the file reads as, so this stops the walk
        // when a parent claims more than the file holds.
        if (sub.nId == 0)
            return;
        // A length shorter than a header cannot lead to the next sibling; one reaching past the
        // parent is cut at the parent's end.
        if (sub.nLength < kHeaderSize)
            return;
        if (sub.nLength > nRemaining)
            sub.nLength = static_cast<uint32_t>(nRemaining);
        _Walk(sub, arg_nDepth + 1);
        // The parent advances by the child's declared length, not by what the child's handler
        // consumed, so a handler that reads too little or too much cannot shift the siblings. That
        // length is at least 6 here, so each round makes progress and the loop ends.
        arg_rChunk.nConsumed += sub.nLength;
    }
}

// The values begin 20 bytes into the track's data: 2 of flags, 8 unused, 2 for the key count and 8
// of frame data. On false the output is left untouched, and the callers then keep the node's
// defaults.
bool OZParser3DS::_ReadTrack(CHUNK& arg_rChunk, float* arg_pfValues, uint32_t arg_nValues)
{
    _ReadU16(arg_rChunk);   // flags
    uint8_t abUnused[8];
    _Read(arg_rChunk, abUnused, sizeof(abUnused));
    const uint16_t nKeys = _ReadU16(arg_rChunk);
    if (nKeys == 0)
        return false;
    // Only the first key supplies values: after 8 bytes of frame data, its floats. The other keys
    // are passed over with the rest of the chunk.
    uint8_t abFrame[8];
    _Read(arg_rChunk, abFrame, sizeof(abFrame));
    for (uint32_t i = 0; i < arg_nValues; ++i)
        arg_pfValues[i] = _ReadFloat(arg_rChunk);
    return true;
}

// Completes a two-step exchange: a shininess or map chunk sets nTarget, and the percentage chunk
// nested in it arrives here. With 50 as input, targets 1, 2 and 4 store 0.5, while shininess
// stores 50 unscaled.
void OZParser3DS::_Percentage(uint16_t arg_nPercent)
{
    MATENTRY* pMaterial = _CurrentMaterial();
    if (!pMaterial || pMaterial->nTarget == kNone)
        return;
    const float fValue = static_cast<float>(arg_nPercent);
    switch (pMaterial->nTarget)
    {
    case 1: pMaterial->material.fKd = fValue / 100.0f; break;
    case 2: pMaterial->material.fKs = fValue / 100.0f; break;
    case 4: pMaterial->material.fKr = fValue / 100.0f; break;
    case kPercentShininess: pMaterial->material.fKe = fValue; break;
    default: break;
    }
    // The target is used up by one percentage. Without this, a later one, such as that of a
    // transparency chunk, would overwrite the coefficient just set.
    pMaterial->nTarget = kNone;
}

// An exact, case-sensitive match is not assumed here beyond what the string comparison does; with
// duplicate names the first material wins.
int32_t OZParser3DS::_FindMaterial(const OZStrW& arg_sName) const
{
    for (size_t i = 0; i < _vMaterials.size(); ++i)
    {
        if (_vMaterials[i].sName == arg_sName)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// With duplicate names the first mesh wins, so nodes of that name all place the first one. A later
// mesh of the same name gets no node, and Parse leaves it out.
int32_t OZParser3DS::_FindMesh(const OZStrW& arg_sName) const
{
    for (size_t i = 0; i < _vMeshes.size(); ++i)
    {
        if (_vMeshes[i].sName == arg_sName)
            return static_cast<int32_t>(i);
    }
    return -1;
}

bool OZParser3DS::_Handle(CHUNK& arg_rChunk)
{
    switch (arg_rChunk.nId)
    {
    // Containers without data of their own.
    case kPrimary:
    case kMeshData:
    case kMatAmbient:
    case kMatDiffuse:
    case kMatSpecular:
    // Percentages found inside these containers also reach _Percentage, which drops them while no
    // target is waiting.
    case kMatShin2Pct:
    case kMatShin3Pct:
    case kMatTransparency:
    case kMatXpFall:
    case kMatRefBlur:
    case kMatSelfIlPct:
    case kMatShineMap:
    case kNamedCamera:
    case kDirectLight:
    case kEditKeyframe: return true;

    // ---- materials ----
    case kMatEntry: _vMaterials.emplace_back(); return true;
    case kMatName:
    {
        const OZStrW sName = _ReadString(arg_rChunk);
        if (MATENTRY* pMaterial = _CurrentMaterial())
            pMaterial->sName = sName;
        return false;
    }
    // Only announces where the percentage goes; the value itself sits in a sub-chunk, hence the
    // return of true.
    case kMatShininess:
        if (MATENTRY* pMaterial = _CurrentMaterial())
            pMaterial->nTarget = kPercentShininess;
        return true;
    case kMatTexMap:
    case kMatSpecMap:
    case kMatReflMap:
        if (MATENTRY* pMaterial = _CurrentMaterial())
        {
            // The slot number doubles as the coefficient target. A texture map chunk holding the
            // percentage 80 and a file name therefore sets fKd to 0.8 and asMaps[1] to that name.
            const uint32_t nSlot = arg_rChunk.nId == kMatTexMap ? 1 : (arg_rChunk.nId == kMatSpecMap ? 2 : 4);
            pMaterial->nSlot = nSlot;
            pMaterial->nTarget = nSlot;
        }
        return true;
    case kIntPercentage: _Percentage(_ReadU16(arg_rChunk)); return false;
    case kMatMapName:
    {
        const OZStrW sName = _ReadString(arg_rChunk);
        MATENTRY* pMaterial = _CurrentMaterial();
        // The bound also rejects kNone, the value a material has before its first map chunk, which
        // would index far outside the array.
        if (pMaterial && pMaterial->nSlot < 6)
            pMaterial->asMaps[pMaterial->nSlot] = OZString::ToLower(OZFileSystem::GetFileName(sName, 0));
        return false;
    }

    // ---- meshes ----
    case kNamedObject: _sObjectName = _ReadString(arg_rChunk); return true;
    // The name was read by the enclosing named object and kept in _sObjectName, because a mesh is
    // made only once geometry follows; an object without geometry adds none.
    case kNamedGeometry:
        _vMeshes.emplace_back();
        _vMeshes.back().sName = _sObjectName;
        return true;
    case kVertexArray:
    {
        const uint16_t nCount = _ReadU16(arg_rChunk);
        MESH* pMesh = _CurrentMesh();
        if (!pMesh)
            return false;
        // A 16-bit count caps this at 65535 vertices, however short the chunk really is; those
        // missing from the file read as zero.
        pMesh->vVertices.resize(nCount);
        for (auto& rVertex : pMesh->vVertices)
        {
            const float x = _ReadFloat(arg_rChunk), y = _ReadFloat(arg_rChunk), z = _ReadFloat(arg_rChunk);
            // Changes the file's axes to the scene's, height moving from z to y: (1, 2, 3) becomes
            // (1, 3, -2). The position track below must use the same mapping, or meshes and their
            // placements would disagree.
            rVertex = {x, z, -y};
        }
        return false;
    }
    case kTexVerts:
    {
        const uint16_t nCount = _ReadU16(arg_rChunk);
        MESH* pMesh = _CurrentMesh();
        if (!pMesh)
            return false;
        pMesh->vUVs.resize(nCount);
        for (auto& rUV : pMesh->vUVs)
        {
            const float u = _ReadFloat(arg_rChunk), v = _ReadFloat(arg_rChunk);
            // Flips the vertical texture direction: v = 0.25 becomes 0.75.
            rUV = {u, 1.0f - v};
        }
        return false;
    }
    case kMeshMatrix:
    {
        float f[12];
        for (float& rValue : f)
            rValue = _ReadFloat(arg_rChunk);
        if (MESH* pMesh = _CurrentMesh())
        {
            // The last row is the translation and gets the same axis change as the vertices: f[9]
            // to f[11] holding (1, 2, 3) become (1, 3, -2). Parse inverts this matrix before
            // placing the mesh.
            const float afRows[16] = {f[0],  f[2], -f[1], 0.0f, f[6], f[8],  f[5],   0.0f,
                                      -f[3], f[7], f[4],  0.0f, f[9], f[11], -f[10], 1.0f};
            std::memcpy(pMesh->matrix.m, afRows, sizeof(afRows));
        }
        return false;
    }
    case kFaceArray:
    {
        const uint16_t nCount = _ReadU16(arg_rChunk);
        MESH* pMesh = _CurrentMesh();
        if (!pMesh)
        {
            // The faces still have to be passed over to reach the material groups behind them.
            arg_rChunk.nConsumed += uint64_t(nCount) * 8;
            return true;
        }
        // Faces are appended after those already there. A face is four 16-bit values, which is the
        // 8 bytes per face skipped in the branch above. Material groups and smoothing masks follow
        // as sub-chunks, so the case returns true.
        pMesh->vFaces.reserve(pMesh->vFaces.size() + nCount);
        for (uint32_t i = 0; i < nCount; ++i)
        {
            std::array<uint16_t, 4> face;
            for (uint16_t& rValue : face)
                rValue = _ReadU16(arg_rChunk);
            pMesh->vFaces.push_back(face);
        }
        return true;
    }
    case kMeshMatGroup:
    {
        MATGROUP group;
        group.sMaterial = _ReadString(arg_rChunk);
        const uint16_t nCount = _ReadU16(arg_rChunk);
        MESH* pMesh = _CurrentMesh();
        if (!pMesh)
            return false;
        // Resolved now, against the materials read so far. If none matches, the index stays -1 and
        // Parse builds the subset with the name alone.
        group.nMaterial = _FindMaterial(group.sMaterial);
        group.vnFaces.resize(nCount);
        // The face indices are stored as they come; Parse compares them with the face list before
        // using them.
        for (uint16_t& rFace : group.vnFaces)
            rFace = _ReadU16(arg_rChunk);
        pMesh->vGroups.push_back(std::move(group));
        return false;
    }
    case kSmoothGroup:
        if (MESH* pMesh = _CurrentMesh())
        {
            // The chunk carries no count, so the number of masks comes from the faces already
            // read. This works because the chunk is nested behind the face data; masks missing
            // from a short chunk read as 0.
            pMesh->vnSmoothing.resize(pMesh->vFaces.size());
            for (uint32_t& rMask : pMesh->vnSmoothing)
                rMask = _ReadU32(arg_rChunk);
        }
        return false;

    // ---- keyframer ----
    case kObjectNodeTag: _vNodes.emplace_back(); return true;
    // Ties the current node to a mesh by name, which requires the meshes to be read before the
    // keyframer. A name without a mesh leaves nMesh at -1, and Parse passes over such a node.
    case kNodeHeader:
    {
        const OZStrW sName = _ReadString(arg_rChunk);
        NODE* pNode = _CurrentNode();
        const int32_t nMesh = _FindMesh(sName);
        if (pNode && nMesh >= 0)
            pNode->nMesh = nMesh;
        return false;
    }
    case kPosTrackTag:
    case kSclTrackTag:
    {
        float af[3] = {};
        NODE* pNode = _CurrentNode();
        if (_ReadTrack(arg_rChunk, af, 3) && pNode)
        {
            // Both tracks swap y and z, but only the position changes a sign, since a scale factor
            // has no direction. (1, 2, 3) becomes (1, 3, -2) as a position and (1, 3, 2) as a
            // scale.
            float* pfOut = arg_rChunk.nId == kPosTrackTag ? pNode->afPosition : pNode->afScale;
            if (arg_rChunk.nId == kPosTrackTag)
            {
                pfOut[0] = af[0];
                pfOut[1] = af[2];
                pfOut[2] = -af[1];
            }
            else
            {
                pfOut[0] = af[0];
                pfOut[1] = af[2];
                pfOut[2] = af[1];
            }
        }
        return false;
    }
    case kRotTrackTag:
    {
        float af[4] = {};
        NODE* pNode = _CurrentNode();
        if (_ReadTrack(arg_rChunk, af, 4) && pNode)
        {
            // The angle is kept, and the axis (x, y, z) becomes (-x, -z, y). That is the vertex
            // mapping negated, which amounts to turning the other way about the mapped axis: (0,
            // 0, 1) ends as (0, -1, 0).
            pNode->afRotation[0] = af[0];
            pNode->afRotation[1] = -af[1];
            pNode->afRotation[2] = -af[3];
            pNode->afRotation[3] = af[2];
        }
        return false;
    }

    // Everything else is a leaf whose data is not needed (camera, target and light nodes included:
    // their sub-chunks would otherwise change the last object node).
    default: return false;
    }
}

// ---- building the scene ----

void OZParser3DS::Parse(I3dScene* arg_piScene)
{
    if (!arg_piScene)
        return;
    // The placement of a node from its keys, starting from the given matrix.
    auto Place = [](NODE& arg_rNode, const MATRIX& arg_rStart) {
        MATRIX m = arg_rStart;
        // A node without a scale track still has zeros here, and applying them would flatten the
        // mesh to a point. A single zero component skips the scaling altogether.
        if (arg_rNode.afScale[0] != 0.0f && arg_rNode.afScale[1] != 0.0f && arg_rNode.afScale[2] != 0.0f)
            m = MatrixMultiply(m, MatrixScaling(arg_rNode.afScale[0], arg_rNode.afScale[1], arg_rNode.afScale[2]));
        // The rotation is passed as the first factor, while scale and translation are passed as
        // the second, so the product runs rotation, start matrix, scale, translation. Swapping
        // arguments would change the placement.
        m = MatrixMultiply(RotationAxis(arg_rNode.afRotation[1], arg_rNode.afRotation[2], arg_rNode.afRotation[3],
                                        arg_rNode.afRotation[0]),
                           m);
        m = MatrixMultiply(
            m, MatrixTranslation(arg_rNode.afPosition[0], arg_rNode.afPosition[1], arg_rNode.afPosition[2]));
        arg_rNode.matrix = m;
        return m;
    };

    for (size_t nMesh = 0; nMesh < _vMeshes.size(); ++nMesh)
    {
        const MESH& rMesh = _vMeshes[nMesh];
        // The first node that places the mesh makes the object, and later ones add instances to
        // it. With nodes naming meshes 0, 1, 0, mesh 0 becomes an object from node 0 with one
        // instance from node 2.
        size_t nFirst = 0;
        while (nFirst < _vNodes.size() && _vNodes[nFirst].nMesh != static_cast<int32_t>(nMesh))
            ++nFirst;
        if (nFirst == _vNodes.size())
            continue;
        // Undoes the mesh's own matrix before a node's placement is applied; otherwise both
        // transforms would act on the vertices.
        const MATRIX inverse = Inverse(rMesh.matrix);
        I3dScene::OZObject object(rMesh.sName, MatrixMultiply(inverse, Place(_vNodes[nFirst], MatrixIdentity())));
        for (size_t n = nFirst + 1; n < _vNodes.size(); ++n)
        {
            if (_vNodes[n].nMesh == static_cast<int32_t>(nMesh))
                object.AddInstance(MatrixMultiply(inverse, Place(_vNodes[n], _vNodes[n].matrix)));
        }

        const size_t nVertices = rMesh.vVertices.size();
        // One subset is made per material group. Faces that no group lists do not reach the scene.
        for (const MATGROUP& rGroup : rMesh.vGroups)
        {
            I3dScene::OZSubset subset(OZVector<I3dScene::FACE>(), rGroup.sMaterial);
            if (rGroup.nMaterial >= 0)
            {
                const MATENTRY& rMaterial = _vMaterials[static_cast<size_t>(rGroup.nMaterial)];
                subset.SetMaterial(rMaterial.material);
                for (uint32_t k = 0; k < 6; ++k)
                    subset.SetMapName(k, rMaterial.asMaps[k]);
            }
            for (const uint16_t nFace : rGroup.vnFaces)
            {
                // A face the mesh does not have, or one naming a vertex it does not have, is damage:
                // it is left out.
                if (nFace >= rMesh.vFaces.size())
                    continue;
                const auto& rFace = rMesh.vFaces[nFace];
                if (rFace[0] >= nVertices || rFace[1] >= nVertices || rFace[2] >= nVertices)
                    continue;
                I3dScene::VERTEX av[3];
                uint32_t anIndices[3];
                for (uint32_t c = 0; c < 3; ++c)
                {
                    const uint16_t nIndex = rFace[c];
                    anIndices[c] = nIndex;
                    av[c].x = rMesh.vVertices[nIndex][0];
                    av[c].y = rMesh.vVertices[nIndex][1];
                    av[c].z = rMesh.vVertices[nIndex][2];
                    // There may be fewer texture coordinates than vertices, or none; such a corner
                    // keeps the u and v a new VERTEX starts with.
                    if (nIndex < rMesh.vUVs.size())
                    {
                        av[c].u = rMesh.vUVs[nIndex][0];
                        av[c].v = rMesh.vUVs[nIndex][1];
                    }
                }
                // Faces without a stored mask get 0, so a mesh without smoothing data needs no
                // separate path.
                const uint32_t nMask = nFace < rMesh.vnSmoothing.size() ? rMesh.vnSmoothing[nFace] : 0;
                subset.AddFace(I3dScene::FACE(av[0], av[1], av[2], nMask), anIndices);
            }
            object.AddSubset(subset);
        }
        // Runs once all subsets are in, so the whole object's faces are present, and before the
        // object is handed to the scene.
        I3dScene::_ComputeNormals(object);
        arg_piScene->AddObject(object);
    }
}

}   // namespace WINGL
