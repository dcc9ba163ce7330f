#include "core/HttpReply.h"

HttpReply::HttpReply(QObject* parent) : QObject(parent) {}

HttpReply::~HttpReply() = default;

QByteArray HttpReply::read_all() { return exchange_ ? exchange_->read_all() : QByteArray(); }

void HttpReply::abort()
{
    if (finished_)
        return;
    if (exchange_)
        exchange_->abort();
    else
        http_finished(0, OPERATION_CANCELED);
}

void HttpReply::http_head(int status, qint64 content_length)
{
    status_ = status;
    content_length_ = content_length;
    emit head_received();
}

void HttpReply::http_data() { emit ready_read(); }

void HttpReply::http_progress(qint64 received, qint64 total) { emit download_progress(received, total); }

void HttpReply::http_finished(int status, int error)
{
    if (finished_)
        return;
    finished_ = true;
    status_ = status;
    error_ = error;
    emit finished();
}
