/*
 * Delivers a report as a single form POST in which the log is one more field. Send gathers the
 * fields, cleans and shortens the log, then hands the request to whichever transport the manager
 * was built with. The completion source is copied into the callbacks, and the returned task is
 * settled by the answer, by a transport failure or by an exception caught on the way.
 */
#include "core/flogs/FlogsManagerV1.hpp"

#include "core/flogs/FlogsExceptions.hpp"
#include "core/flogs/FlogsSend.hpp"
#include "core/network/HttpStatusCode.hpp"
#include "core/tasks/QuillTaskCompletionSource.hpp"

namespace Quillhaven::QuillCore::Flogs {

void FlogsManagerV1::SetupHttpHeaders()
{
    httpHeaders = FlogsFields();
    (*httpHeaders)["Content-Type"] = "application/x-www-form-urlencoded";
}

HttpSystem::HttpContentPtr FlogsManagerV1::GenerateContent(const FlogsFields& fields)
{
    std::string text;
    for (const auto& [key, value] : fields) {
        // Text is empty only before the first pair, as every pair adds at least '='. Fields a = "x
        // y" and b = "1" give "a=x+y&b=1".
        if (!text.empty()) {
            text += '&';
        }
        text += FormEscape(key);
        text += '=';
        text += FormEscape(value);
    }
    return std::make_shared<HttpSystem::StringContent>(text, Utils::TextEncoding::Utf8,
                                                       "application/x-www-form-urlencoded");
}

QuillTasks::QuillTaskPtr<> FlogsManagerV1::Send(const std::string& logType, const std::string& log,
                                                const std::optional<FlogsFields>& additionalFields)
{
    QuillTasks::QuillTaskCompletionSource<> result;
    try {
        FlogsFields fields = Detail::ReportFields(logType, log, additionalFields, _flogsConfig->ProjectName());

        // ReportFields has checked the raw log, so one made only of removed control characters
        // gets this far as an empty text; the cut then raises and the task is rejected.
        std::string text = RemoveControlSymbols(log);
        std::string cutted;
        // Size is measured after escaping because the log travels inside the form. A log that is
        // too long keeps 2048000 / 12 = 170666 code units and is still sent; the event reports the
        // cleaned size in bytes before the cut.
        if (CutStringToSizeUrlEncoded(text, cutted, MAX_LOG_BYTE_SIZE)) {
            RaiseSendException(std::make_shared<LogTooLongException>(text.size()));
        }
        // Added last, so a caller's own field named "log" raises the duplicate-key error and
        // rejects the send.
        Detail::AppendField(fields, "log", std::move(cutted));

        // The callbacks hold this rule and the completion source by value, not the manager itself.
        auto rule = ResponceRule();
        std::string uri = GenerateFlogsURI(_flogsConfig->FlogsURI());
        if (_httpManagerNew) {
            auto request = std::make_shared<HttpSystem::HttpRequestMessage>(HttpSystem::HttpMethod::Post(), uri);
            request->Content(GenerateContent(fields));
            auto response = _httpManagerNew->RegisterRequest(request, {});
            response->Done([rule, result](const HttpSystem::HttpResponseMessagePtr& answer) mutable {
                std::optional<std::string> answerText = Detail::AnswerTextOrFail(answer.get(), result);
                // No text means AnswerTextOrFail has already rejected the task, so it must not be
                // settled again.
                if (!answerText) {
                    return;
                }
                const std::string& body = *answerText;
                // Only the body decides; the status code merely goes into the error text.
                if (rule(body)) {
                    result.Resolve();
                    return;
                }
                std::string code = answer ? HttpSystem::StatusCodeName(answer->StatusCode()) : std::string();
                result.SetError(std::make_shared<UnexpectedServerResponceException>("HTTPCode:" + code + " text: " + body));
            });
            response->Fail([result](const AggregateExceptionPtr& error) mutable { result.SetError(error); });
        } else {
            HttpSystem::HttpRequestArgs args;
            args.URI = uri;
            args.Method = HttpSystem::HttpRequestArgs::HttpMethod::Post;
            // This transport is given the plain pairs, not the escaped text of GenerateContent.
            args.Args = fields;
            _httpManagerOld->Request(
                args,
                [rule, result](const void*, const HttpSystem::HttpResponseArgs& answer) mutable {
                    std::string body = answer.Text.value_or(std::string());
                    if (rule(body)) {
                        result.Resolve();
                        return;
                    }
                    std::string code = answer.Response ? std::to_string(answer.Response->ResponseCode()) : std::string();
                    result.SetError(
                        std::make_shared<UnexpectedServerResponceException>("Responce code: " + code + " text: " + body));
                },
                {});
        }
    } catch (...) {
        result.SetError(ToException(std::current_exception()));
    }
    return result.Task();
}

} // namespace Quillhaven::QuillCore::Flogs
