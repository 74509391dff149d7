/*
 * Delivers a report as a POST whose query carries the fields and whose body is the log itself.
 * Send prepares both, then uses the transport the manager was built with. Both transports end in
 * the same settle lambda, so an answer is judged alike on either path, while exceptions raised
 * before that reject the same task.
 */
#include "core/flogs/FlogsManagerV2.hpp"

#include "core/flogs/FlogsExceptions.hpp"
#include "core/flogs/FlogsSend.hpp"
#include "core/network/HttpContent.hpp"
#include "core/tasks/QuillTaskCompletionSource.hpp"

namespace Quillhaven::QuillCore::Flogs {

QuillTasks::QuillTaskPtr<> FlogsManagerV2::Send(const std::string& logType, const std::string& log,
                                                const std::optional<FlogsFields>& additionalFields)
{
    QuillTasks::QuillTaskCompletionSource<> result;
    try {
        FlogsFields fields = Detail::ReportFields(logType, log, additionalFields, _flogsConfig->ProjectName());
        // Goes through the duplicate check too: a caller's field named "v" rejects the send
        // instead of changing the protocol version.
        Detail::AppendField(fields, "v", Version());

        std::string text = RemoveControlSymbols(log);
        std::string cutted;
        // The body is not escaped, so the plain UTF-8 size counts. A log that is too long keeps
        // 2048000 / 4 = 512000 code units, at most three bytes each, which fits the limit. The
        // shortened log is still sent after the event.
        if (CutStringToSize(text, cutted, MAX_LOG_BYTE_SIZE)) {
            RaiseSendException(std::make_shared<LogTooLongException>(text.size()));
        }

        auto rule = ResponceRule();
        // Holds copies of the rule and the completion source, so it works without the manager when
        // an answer arrives late.
        auto settle = [rule, result](const std::string& answer) mutable {
            if (rule(answer)) {
                result.Resolve();
            } else {
                result.SetError(std::make_shared<UnexpectedServerResponceException>(answer));
            }
        };
        std::string uri = GenerateFlogsURI(_flogsConfig->FlogsURI());
        if (_httpManagerNew) {
            auto request = std::make_shared<HttpSystem::HttpRequestMessage>(HttpSystem::HttpMethod::Post(), uri);
            HttpSystem::HttpUtils::AddQuery(*request, fields);
            request->Content(std::make_shared<HttpSystem::StringContent>(cutted));
            auto response = _httpManagerNew->RegisterRequest(request, {});
            // Needs result besides settle because an unreadable body is rejected inside
            // AnswerTextOrFail, before there is any text to judge.
            response->Done([settle, result](const HttpSystem::HttpResponseMessagePtr& answer) mutable {
                std::optional<std::string> answerText = Detail::AnswerTextOrFail(answer.get(), result);
                if (!answerText) {
                    return;
                }
                const std::string& body = *answerText;
                settle(body);
            });
            response->Fail([result](const AggregateExceptionPtr& error) mutable { result.SetError(error); });
        } else {
            HttpSystem::HttpRequestArgs args;
            args.URI = uri;
            args.Args = fields;
            args.Method = HttpSystem::HttpRequestArgs::HttpMethod::Post;
            args.Data = cutted;
            // Stays empty unless a subclass fills it, as this version does not override
            // SetupHttpHeaders; the content type is therefore set separately.
            args.Headers = httpHeaders;
            args.ContentType = "text/plain";
            _httpManagerOld->Request(
                args,
                [settle](const void*, const HttpSystem::HttpResponseArgs& answer) mutable {
                    // An answer without text is judged as an empty one, which the base rule
                    // refuses.
                    settle(answer.Text.value_or(std::string()));
                },
                {});
        }
    } catch (...) {
        result.SetError(ToException(std::current_exception()));
    }
    return result.Task();
}

} // namespace Quillhaven::QuillCore::Flogs
