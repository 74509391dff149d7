/*
 * Turns an error into a short log text, tells the registered handlers and passes the text to Send
 * under the exception or crash log type. Construction needs a valid configuration and one of two
 * kinds of HTTP manager. The remaining methods are helpers around sending: they judge the server's
 * answer, strip control characters and cut a text to a byte limit, measured either plain or
 * form-escaped.
 */
#include "core/flogs/FlogsManagerBase.hpp"

#include "core/errors/SystemExceptions.hpp"
#include "core/utils/TextEncoding.hpp"
#include "engine/web/WebRequestSystem.hpp"

#include <algorithm>

namespace Quillhaven::QuillCore::Flogs {

namespace {

// Keeps the two most recent calls of a trace and drops the newline between them: "a\nb\nc" gives
// "ab", and a single line comes back unchanged.
std::string StackHead(const std::string& stackTrace)
{
    std::size_t firstEnd = stackTrace.find('\n');
    if (firstEnd == std::string::npos) {
        return stackTrace;
    }
    std::size_t secondEnd = stackTrace.find('\n', firstEnd + 1);
    std::string head = stackTrace.substr(0, firstEnd);
    head.append(stackTrace, firstEnd + 1,
                secondEnd == std::string::npos ? std::string::npos : secondEnd - firstEnd - 1);
    return head;
}

void CheckCutArguments(const std::string& source, int maxByteSize)
{
    if (source.empty()) {
        Raise(ArgumentNullException::WithMessage("source cant be null or empty!"));
    }
    // Must come before the callers cast the limit to size_t, where a negative value would become a
    // huge one.
    if (maxByteSize < 1) {
        Raise(ArgumentOutOfRangeException("maxByteSize", "maxByteSize cant be less then 1!"));
    }
}

/// The first `units` UTF-16 code units of the UTF-8 text, never ending inside a character; at least the
/// first character.
std::string PrefixOfUnits(const std::string& text, std::size_t units)
{
    std::size_t pos = 0;
    std::size_t taken = 0;
    while (pos < text.size()) {
        std::size_t next = pos;
        char32_t codePoint = Utils::ReadCodePoint(text, next);
        // A character above 0xFFFF takes two UTF-16 units, a surrogate pair; anything else, an
        // unreadable sequence included, counts as one.
        std::size_t width = codePoint != Utils::InvalidCodePoint && codePoint > 0xFFFF ? 2 : 1;
        // With 2 units allowed, a letter followed by an emoji would make 1 + 2 = 3, so only the
        // letter is kept. The pos test lets the first character through even if it alone is too
        // wide.
        if (taken + width > units && pos > 0) {
            break;
        }
        taken += width;
        pos = next;
        if (taken >= units) {
            break;
        }
    }
    return text.substr(0, pos);
}

// Converts a byte limit into UTF-16 units by assuming `divisor` bytes for each unit. A limit of 3
// with divisor 4 gives 0, which is raised to 1 so that the result is not empty.
std::string Cut(const std::string& source, int maxByteSize, int divisor)
{
    std::size_t units = std::min<std::size_t>(static_cast<std::size_t>(maxByteSize / divisor), Utils::Utf16Length(source));
    return PrefixOfUnits(source, std::max<std::size_t>(units, 1));
}

} // namespace

FlogsManagerBase::FlogsManagerBase(FlogsConfigPtr flogsConfig, std::shared_ptr<HttpSystem::IHttpConnection> httpManager)
    : _flogsConfig(std::move(flogsConfig)), _httpManagerNew(std::move(httpManager)),
      _self(std::make_shared<const FlogsManagerBase*>(this))
{
    // Runs before the manager check, so a missing configuration is the error reported when both
    // are null.
    CheckConfig();
    if (!_httpManagerNew) {
        Raise(ArgumentNullException::WithMessage("httpManager can not be null!"));
    }
    SetupHttpHeaders();
}

FlogsManagerBase::FlogsManagerBase(FlogsConfigPtr flogsConfig, std::shared_ptr<HttpSystem::IHttpManager> httpManager)
    : _flogsConfig(std::move(flogsConfig)), _httpManagerOld(std::move(httpManager)),
      _self(std::make_shared<const FlogsManagerBase*>(this))
{
    CheckConfig();
    if (!_httpManagerOld) {
        Raise(ArgumentNullException::WithMessage("httpManager can not be null!"));
    }
    SetupHttpHeaders();
}

void FlogsManagerBase::CheckConfig() const
{
    if (!_flogsConfig) {
        Raise(ArgumentNullException::WithMessage("flogsConfig can not be null!"));
    }
    FlogsConfig::Validate(_flogsConfig->FlogsURI(), _flogsConfig->ProjectName());
}

FlogsManagerBase::~FlogsManagerBase() = default;

std::function<bool(const std::optional<std::string>&)> FlogsManagerBase::ResponceRule() const
{
    // The rule can outlive this manager, so it holds a weak reference to the cell that carries the
    // manager's pointer. The cell goes away with the manager, and the rule then falls back to the
    // static word check, which needs no object.
    std::weak_ptr<const FlogsManagerBase*> self = _self;
    return [self](const std::optional<std::string>& responce) {
        if (auto alive = self.lock()) {
            return (*alive)->IsResponceSuccess(responce);
        }
        return ContainsSuccessWord(responce);
    };
}

Engine::HandlerId FlogsManagerBase::AddOnSendException(FlogsErrorHandler handler)
{
    return _onSendException.Add(std::move(handler));
}

void FlogsManagerBase::RemoveOnSendException(Engine::HandlerId id) { _onSendException.Remove(id); }

Engine::HandlerId FlogsManagerBase::AddOnSendCrash(FlogsErrorHandler handler) { return _onSendCrash.Add(std::move(handler)); }

void FlogsManagerBase::RemoveOnSendCrash(Engine::HandlerId id) { _onSendCrash.Remove(id); }

// Notifies the handlers without sending a log.
void FlogsManagerBase::RaiseSendException(const ExceptionPtr& error) { _onSendException.Raise(*this, error); }

QuillTasks::QuillTaskPtr<> FlogsManagerBase::SendException(const ExceptionPtr& e,
                                                           const std::optional<FlogsFields>& additionalFields)
{
    if (!e) {
        Raise(ArgumentNullException("e"));
    }
    // Handlers run before the log text is built, so they hear of the error even if
    // GetLogFromException then refuses it. That refusal leaves this call as a thrown error, not
    // through the returned task.
    _onSendException.Raise(*this, e);
    return Send(std::string(FlogsConsts::ExceptionLogType), GetLogFromException(*e), additionalFields);
}

QuillTasks::QuillTaskPtr<> FlogsManagerBase::SendCrash(const ExceptionPtr& e,
                                                       const std::optional<FlogsFields>& additionalFields)
{
    if (!e) {
        Raise(ArgumentNullException("e"));
    }
    // Same order as in SendException, but with the crash handlers and the crash log type.
    _onSendCrash.Raise(*this, e);
    return Send(std::string(FlogsConsts::CrashLogType), GetLogFromException(*e), additionalFields);
}

bool FlogsManagerBase::IsResponceSuccess(const std::optional<std::string>& responce) const
{
    return ContainsSuccessWord(responce);
}

bool FlogsManagerBase::ContainsSuccessWord(const std::optional<std::string>& responce)
{
    if (!responce || responce->empty()) {
        return false;
    }
    std::string lower = *responce;
    // Lowers ASCII letters only, whatever the locale, so "ACCEPTED" matches too.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c); });
    return lower.find("success") != std::string::npos || lower.find("accepted") != std::string::npos;
}

std::string FlogsManagerBase::GetLogFromException(const Exception& e)
{
    // An error that was created but never raised has no trace and is refused here, so callers must
    // pass one that went through Raise or had its trace set.
    if (e.StackTrace().empty()) {
        Raise(ArgumentNullException::WithMessage("StackTrace can not be null!"));
    }
    return e.Message() + " " + StackHead(e.StackTrace());
}

std::string FlogsManagerBase::RemoveControlSymbols(std::string_view text)
{
    std::string cleaned;
    cleaned.reserve(text.size());
    for (char c : text) {
        // Without the unsigned cast, bytes from 0x80 up could be negative where char is signed,
        // and the range test would drop them, breaking UTF-8 characters.
        auto byte = static_cast<unsigned char>(c);
        // Line feed and carriage return stay; a tab (0x09) and DEL (0x7F) go.
        bool control = (byte <= 0x1F && byte != 0x0A && byte != 0x0D) || byte == 0x7F;
        if (!control) {
            cleaned += c;
        }
    }
    return cleaned;
}

// Returns true only if the text was cut; a text of exactly maxByteSize bytes is kept whole.
bool FlogsManagerBase::CutStringToSize(const std::string& source, std::string& cuttedString, int maxByteSize)
{
    CheckCutArguments(source, maxByteSize);
    if (source.size() <= static_cast<std::size_t>(maxByteSize)) {
        cuttedString = source;
        return false;
    }
    // One UTF-16 unit needs at most three bytes in UTF-8, so four leaves room: a limit of 100
    // keeps up to 25 units, at most 75 bytes.
    cuttedString = Cut(source, maxByteSize, 4);
    return true;
}

bool FlogsManagerBase::CutStringToSizeUrlEncoded(const std::string& source, std::string& cuttedString, int maxByteSize)
{
    CheckCutArguments(source, maxByteSize);
    // Only the measuring uses the escaped form; the text handed back is not escaped.
    if (FormEscape(source).size() <= static_cast<std::size_t>(maxByteSize)) {
        cuttedString = source;
        return false;
    }
    // Percent-escaping makes three characters of one byte, hence 4 * 3 = 12 for each unit: a limit
    // of 120 keeps up to 10 units.
    cuttedString = Cut(source, maxByteSize, 12);
    return true;
}

std::string FlogsManagerBase::FormEscape(std::string_view text)
{
    // The engine escapes whole fields; a field with an empty value ends in a lone '='.
    std::string escaped = Engine::Web::EncodeFormFields({{std::string(text), std::string()}});
    // Removes that '=' so that the measured size covers the text alone.
    escaped.pop_back();
    return escaped;
}

} // namespace Quillhaven::QuillCore::Flogs
