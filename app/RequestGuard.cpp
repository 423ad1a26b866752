#include "app/RequestGuard.h"

#include <exception>

#include "http/TransportError.h"
#include "text/UserError.h"
#include "upload/UploadError.h"

namespace RequestGuard {

QString describe(const TransportError& error) {
    if (error.cancelled()) {
        const QString target = error.host().isEmpty() ? error.maskedUrl() : error.host();
        return QStringLiteral("已取消对 %1 的请求，没有收到回答。").arg(target);
    }
    return error.message();  // names the host and the reason, secrets masked
}

bool run(MessageSink& messages, const std::function<void()>& request) {
    QString text;
    try {
        request();
        return true;
    } catch (const TransportError& error) {
        text = describe(error);
    } catch (const UploadAbortedError& error) {
        // Part of the body had gone out: the upload failed on the way, not before it.
        text = QStringLiteral("上传中途失败：%1").arg(error.message());
    } catch (const UserError& error) {
        const QString failed = error.failedAction();
        text =
            (failed.isEmpty() ? QStringLiteral("操作没有完成") : failed) + u'：' + error.message();
    } catch (const std::exception& error) {
        text = QStringLiteral("操作没有完成：%1").arg(QString::fromUtf8(error.what()));
    } catch (...) {
        text = QStringLiteral("操作没有完成：发生了未知错误。");
    }
    messages.show(text, MessageSink::Icon::Warning);
    return false;
}

}  // namespace RequestGuard
