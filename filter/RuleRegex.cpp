/*
 * Wraps PCRE2 for the rules' regular expressions. compile makes the compiled code and a match
 * context carrying the step limit. match runs them on a byte subject and sorts the outcome into
 * match, no match or limit reached. The destructor frees both. isValid compiles and frees at once,
 * for checks that need no object. Code keeps PCRE2's types out of the header.
 */
#include "RuleRegex.h"

// Must come before pcre2.h so that the 8-bit functions are the ones its names declare.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace lorvik::filter {

struct RuleRegex::Code
{
    pcre2_code *code = nullptr;
    pcre2_match_context *context = nullptr;
};

namespace {

pcre2_code *compileCode(QByteArrayView source, bool matchCase)
{
    // As QRegularExpression compiles a pattern (UTF), on bytes that may not be UTF-8.
    const std::uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | (matchCase ? 0u : PCRE2_CASELESS);
    int error = 0;
    PCRE2_SIZE offset = 0;
    // The error code and offset are filled but never read; a null result is the only sign of
    // failure.
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), PCRE2_SIZE(source.size()), options,
                         &error, &offset, nullptr);
}

} // namespace

std::shared_ptr<const RuleRegex> RuleRegex::compile(QByteArrayView source, bool matchCase)
{
    pcre2_code *code = compileCode(source, matchCase);
    if (!code)
        return nullptr;
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE); // without the JIT it still runs, only slower
    std::shared_ptr<RuleRegex> re(new RuleRegex);
    re->m_code = new Code{code, pcre2_match_context_create(nullptr)};
    // The limit reaches every match through this context, which match passes to pcre2_match.
    pcre2_set_match_limit(re->m_code->context, kRegexMatchLimit);
    return re;
}

bool RuleRegex::isValid(QByteArrayView source, bool matchCase)
{
    pcre2_code *code = compileCode(source, matchCase);
    pcre2_code_free(code);
    return code != nullptr;
}

RuleRegex::~RuleRegex()
{
    if (m_code) {
        pcre2_match_context_free(m_code->context);
        pcre2_code_free(m_code->code);
        delete m_code;
    }
}

RuleRegex::Result RuleRegex::match(QByteArrayView subject) const
{
    // Each call makes its own match data and frees it before returning, so nothing is kept between
    // calls.
    pcre2_match_data *data = pcre2_match_data_create_from_pattern(m_code->code, nullptr);
    if (!data)
        return NoMatch;
    const int rc = pcre2_match(m_code->code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                               PCRE2_SIZE(subject.size()), 0, 0, data, m_code->context);
    pcre2_match_data_free(data);
    if (rc >= 0)
        return Match;
    // The four resource limits count as LimitReached, which the caller logs. Any other negative
    // code, an ordinary failure to match among them, counts as NoMatch.
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
        rc == PCRE2_ERROR_JIT_STACKLIMIT)
        return LimitReached;
    return NoMatch;
}

} // namespace lorvik::filter
