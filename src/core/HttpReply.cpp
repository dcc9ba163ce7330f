/*
 * Gathers one answer: transport callbacks add chunks to body_, and the transport's end, a cancel,
 * the timer or an oversized body leads to finish(), with finished_ letting only the first report.
 */
#include "core/HttpReply.h"

#include <QTimer>

#include <utility>

HttpReply::HttpReply(const HttpRequest& request, QObject* parent)
    : QObject(parent), max_body_bytes_(request.max_body_bytes)
{
    if (request.timeout_ms > 0)
        QTimer::singleShot(request.timeout_ms, this, [this] { refuse(OPERATION_CANCELED); });
}

HttpReply::~HttpReply() = default;

QByteArray HttpReply::read_all() { return std::exchange(body_, QByteArray()); }

void HttpReply::abort()
{
    if (finished_)
        return;
    // An offline reply has no exchange to report its end, so it ends here and its queued failure
    // is ignored.
    if (exchange_)
        exchange_->abort();
    else
        finish(0, OPERATION_CANCELED);
}

void HttpReply::http_head(int status, qint64 content_length)
{
    if (max_body_bytes_ > 0 && content_length > max_body_bytes_) {
        refuse(PROTOCOL_FAILURE);
        return;
    }
    status_ = status;
    content_length_ = content_length;
    emit head_received();
}

void HttpReply::http_data()
{
    if (take_body())
        emit ready_read();
}

void HttpReply::http_progress(qint64 received, qint64 total) { emit download_progress(received, total); }

void HttpReply::http_finished(int status, int error)
{
    if (finished_)
        return;
    // The last of the body may come with the end.
    if (exchange_ && !take_body())
        return;
    finish(status, error);
}

bool HttpReply::take_body()
{
    // Read at every chunk, so that the transport never holds more than its window.
    const QByteArray chunk = exchange_->read_all();
    // Counts bytes already read out too: with a limit of 100, chunks of 60 and 50 make 110 and are
    // refused.
    received_ += chunk.size();
    if (max_body_bytes_ > 0 && received_ > max_body_bytes_) {
        refuse(PROTOCOL_FAILURE);
        return false;
    }
    body_ += chunk;
    return true;
}

void HttpReply::refuse(int error)
{
    // The timer is not stopped, so it may fire after the end.
    if (finished_)
        return;
    exchange_.reset();
    body_.clear();
    finish(0, error);
}

void HttpReply::finish(int status, int error)
{
    // Set before the signal, so a slot that calls abort() changes nothing.
    finished_ = true;
    status_ = status;
    error_ = error;
    emit finished();
}
