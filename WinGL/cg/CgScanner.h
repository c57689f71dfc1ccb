#pragma once
// Reading effect-source text a token at a time. Sources come from files: every loop here steps
// forward through the text and nothing recurses, so no length of a name, a comment or a run of
// blanks can exhaust the stack, and numbers are read with a bound instead of converted blindly.
#include <cstddef>
#include <cstdint>
#include <string>

inline bool CgIsWordStart(char arg_c)
{
    return (arg_c >= 'A' && arg_c <= 'Z') || (arg_c >= 'a' && arg_c <= 'z') || arg_c == '_';
}

inline bool CgIsWordChar(char arg_c)
{
    return CgIsWordStart(arg_c) || (arg_c >= '0' && arg_c <= '9');
}

inline bool CgIsSpace(char arg_c)
{
    return arg_c == ' ' || arg_c == '\t' || arg_c == '\n' || arg_c == '\r' || arg_c == '\f' || arg_c == '\v';
}

// A cursor over a piece of source text (comments already removed).
class CgScanner
{
public:
    explicit CgScanner(const std::string& arg_sText, size_t arg_nPos = 0) : _rs(arg_sText), _n(arg_nPos) {}

    size_t Pos() const { return _n; }
    void SetPos(size_t arg_n) { _n = arg_n; }
    bool AtEnd()
    {
        SkipSpace();
        return _n >= _rs.size();
    }
    void SkipSpace()
    {
        while (_n < _rs.size() && CgIsSpace(_rs[_n]))
            ++_n;
    }
    // The next character after blanks, or 0 at the end; the cursor stays on it.
    char Peek()
    {
        SkipSpace();
        return _n < _rs.size() ? _rs[_n] : '\0';
    }
    // Takes the character when it comes next.
    bool Take(char arg_c)
    {
        if (Peek() != arg_c)
            return false;
        ++_n;
        return true;
    }
    // Takes a name (a letter or '_', then letters, digits, '_').
    bool Word(std::string& arg_rsWord)
    {
        SkipSpace();
        if (_n >= _rs.size() || !CgIsWordStart(_rs[_n]))
            return false;
        const size_t nStart = _n;
        while (_n < _rs.size() && CgIsWordChar(_rs[_n]))
            ++_n;
        arg_rsWord.assign(_rs, nStart, _n - nStart);
        return true;
    }
    // Takes the given name only.
    bool Keyword(const char* arg_pszWord)
    {
        const size_t nSaved = _n;
        std::string s;
        if (Word(s) && s == arg_pszWord)
            return true;
        _n = nSaved;
        return false;
    }
    // Takes a decimal number of at most arg_nMax; a longer or larger one is taken but refused.
    bool Number(uint32_t arg_nMax, uint32_t& arg_rnValue)
    {
        SkipSpace();
        if (_n >= _rs.size() || _rs[_n] < '0' || _rs[_n] > '9')
            return false;
        uint64_t nValue = 0;
        bool bFits = true;
        for (; _n < _rs.size() && _rs[_n] >= '0' && _rs[_n] <= '9'; ++_n)
        {
            nValue = nValue * 10 + static_cast<uint64_t>(_rs[_n] - '0');
            if (nValue > arg_nMax)
            {
                bFits = false;
                nValue = arg_nMax;
            }
        }
        arg_rnValue = static_cast<uint32_t>(nValue);
        return bFits;
    }

private:
    const std::string& _rs;
    size_t _n;
};

// Whether the word is a whole name of the text at the position (not part of a longer name).
inline bool CgIsWordAt(const std::string& arg_s, size_t arg_nPos, size_t arg_nLength)
{
    return (arg_nPos == 0 || !CgIsWordChar(arg_s[arg_nPos - 1])) &&
           (arg_nPos + arg_nLength >= arg_s.size() || !CgIsWordChar(arg_s[arg_nPos + arg_nLength]));
}

// Calls arg_fn(position, length) for every name in the text, in order.
template <class F> void CgForEachWord(const std::string& arg_s, F arg_fn)
{
    size_t i = 0;
    while (i < arg_s.size())
    {
        if (!CgIsWordStart(arg_s[i]))
        {
            // A number's letters (1.0f, 0x1F, 1e5) are not names.
            if (arg_s[i] >= '0' && arg_s[i] <= '9')
                while (i < arg_s.size() && (CgIsWordChar(arg_s[i]) || arg_s[i] == '.'))
                    ++i;
            else
                ++i;
            continue;
        }
        size_t j = i;
        while (j < arg_s.size() && CgIsWordChar(arg_s[j]))
            ++j;
        arg_fn(i, j - i);
        i = j;
    }
}

// The text with every whole name arg_sFrom replaced by arg_sTo.
inline std::string CgReplaceWord(const std::string& arg_s, const std::string& arg_sFrom, const std::string& arg_sTo)
{
    std::string sOut;
    size_t nCopied = 0;
    CgForEachWord(arg_s, [&](size_t arg_nPos, size_t arg_nLength) {
        if (arg_s.compare(arg_nPos, arg_nLength, arg_sFrom) != 0)
            return;
        sOut.append(arg_s, nCopied, arg_nPos - nCopied);
        sOut += arg_sTo;
        nCopied = arg_nPos + arg_nLength;
    });
    sOut.append(arg_s, nCopied, std::string::npos);
    return sOut;
}
