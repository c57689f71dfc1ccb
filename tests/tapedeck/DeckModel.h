#pragma once
// What the tape deck must play, worked out without a disk: given the file's frames, the engine's
// rate, the blocks and the hands' events between them, the model says which frame of the material
// each output frame holds, or that it is silence by rule (stopped, past the range end with "loop"
// off, past the file's end), and what a recording leaves in the file.
//
// The material is the file's frames when the file is at the engine's rate, else the whole file
// converted by the deck's own converter in one go (the test hands the conversion in).
//
// The rules, as the deck keeps them:
//   - The hands act between two blocks. Switches ("play", "loop", "rec", "overdub") count for the block
//     that follows; seeks and loop limits are posted to the play head, which takes them over at the
//     end of that block: the head's next frame is decided from the state all its events left. A limit move never moves
//     the head; a seek (kept within the limits it lands between) does.
//   - A playing head stays within the limits: before the first limit it goes to it, and at or past
//     the end limit it goes to the first limit with "loop" on; so at the start of a block, and after
//     each playing block once its events are taken over. The block plays up to the end limit, then
//     the frames after it once (up to the file's end). The head goes on after the block, or, when
//     the block reached the end limit, to the first limit ("loop" on: the first limit as the block's
//     events leave it, unless they moved the end out past the block) or stays at the end ("loop"
//     off, "play" goes off). Play that comes on with the head at or past the end limit plays from
//     the first limit, "loop" on or off.
//   - A take starts at the head kept within the limits, and never jumps but by a seek: the end limit
//     and the length follow what it wrote. Plain, the file takes the input and the output is the
//     input; overdubbed, the file takes input plus what it held and the output adds what the file
//     held before the take's end.
//   - An engine rate change keeps the head's place in the file's time; a take at another rate than
//     the file's ends (the file then records nothing). At a rate the converter cannot reach the file
//     does not play ("play" goes off, and goes off again when pressed) and the head counts in the
//     file's own frames until the rate is back within reach.
// Everything counts in frames at the engine's rate.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class OZDeckModel
{
public:
    struct FRAME
    {
        float fLeft = 0.0f;
        float fRight = 0.0f;
    };
    // What an output frame holds: a frame of the material, or silence by rule.
    static constexpr uint64_t kSilence = ~0ull;

    // The whole file converted to the rate (its frames at the file's rate in, the material out).
    using CONVERT =
        std::function<std::vector<FRAME>(const std::vector<FRAME>&, uint32_t arg_nFileRate, uint32_t arg_nEngineRate)>;

    OZDeckModel(std::vector<FRAME> arg_vFile, uint32_t arg_nFileRate, uint32_t arg_nEngineRate, CONVERT arg_fnConvert);

    // ---- the hands (between two blocks) ----
    /** A seek to the frame (the deck's _SetPosition). */
    void Seek(uint64_t arg_nFrame);
    /** A seek to the fraction of the length (the position bar's value after its clamp). */
    void SeekTo(float arg_fFraction);
    /** The first or the end limit at the fraction of the length (the bar's limit after its clamp). */
    void Limit1(float arg_fFraction);
    void Limit2(float arg_fFraction);
    void Play(bool arg_bOn) { _bPlay = arg_bOn; }
    /** "stop": play and rec off, the head to the first limit. */
    void Stop();
    void Loop(bool arg_bOn) { _bLoop = arg_bOn; }
    void Overdub(bool arg_bOn) { _bOverdub = arg_bOn; }
    /** "rec", which a file at another rate than the engine's does not take. */
    void Record(bool arg_bOn);
    /** The engine's rate changes. */
    void Rate(uint32_t arg_nEngineRate);
    /** The file is loaded again as the takes left it: the head at 0 with the range over all of it,
        and the load's own stop and limits posted as the hands' are. */
    void Reload();

    // ---- the audio side ----
    /** One block: the input in, what the output must be out (input plus what the deck adds), and for
        each frame the frame of the material it holds (kSilence: nothing). */
    void Block(const std::vector<FRAME>& arg_rvIn, std::vector<FRAME>& arg_rvOut, std::vector<uint64_t>& arg_rvFrom);

    // ---- what it stands at ----
    uint64_t Position() const { return _nPosition; }
    uint64_t Start() const { return _nStart; }
    uint64_t End() const { return _nEnd; }
    uint64_t Length() const { return _nLength; }
    bool Playing() const { return _bPlay; }
    bool Recording() const { return _bRec; }
    bool Converted() const { return _nFileRate != _nCountRate; }
    /** The engine's rate is beyond the converter's reach for the file. */
    bool Unplayable() const { return _nCountRate != _nEngineRate; }
    uint32_t EngineRate() const { return _nEngineRate; }
    /** The material at the engine's rate. */
    const std::vector<FRAME>& Material();
    /** The file's frames at its own rate, as the takes left them. */
    const std::vector<FRAME>& File() const { return _vFile; }
    /** The state in one line, for a failure's message. */
    std::string Describe() const;

    /** The deck's conversion of frames between the engine's rate and the file's. */
    static uint64_t FileFrameOf(uint64_t arg_nFrame, uint32_t arg_nFileRate, uint32_t arg_nEngineRate);
    static uint64_t DeckFramesOf(uint64_t arg_nFileFrames, uint32_t arg_nFileRate, uint32_t arg_nEngineRate);

private:
    // What the hands posted since the last block took its events over.
    struct POSTED
    {
        bool bAny = false;
        bool bPosition = false, bStart = false, bEnd = false;
        uint64_t nPosition = 0, nStart = 0, nEnd = 0;
    };
    /** The head as the hands see it: what they posted over what the audio side has. */
    uint64_t _ViewStart() const { return _posted.bStart ? _posted.nStart : _nStart; }
    uint64_t _ViewEnd() const { return _posted.bEnd ? _posted.nEnd : _nEnd; }
    /** The end of a block: the posts are taken over. */
    void _Intake();

    std::vector<FRAME> _vFile;
    uint32_t _nFileRate;
    uint32_t _nEngineRate;
    uint32_t _nCountRate;   // the rate the head counts in: the engine's, or the file's out of reach
    CONVERT _fnConvert;
    std::vector<FRAME> _vMaterial;
    bool _bMaterial = false;   // _vMaterial is the file's material at the engine's rate

    uint64_t _nPosition = 0, _nStart = 0, _nEnd = 0, _nLength = 0;
    bool _bWrapped = false;    // the last block reached the end limit with "loop" on
    uint64_t _nWrapFrom = 0;   // where it ended
    bool _bPlay = false, _bLoop = false, _bRec = false, _bOverdub = false;
    bool _bPlayedLast = false;   // the last block had "play" on
    bool _bTake = false;         // a take runs
    uint64_t _nTakeEnd = 0;      // the length when it started
    POSTED _posted;
};
