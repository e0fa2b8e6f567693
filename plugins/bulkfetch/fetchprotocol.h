#pragma once

#include <QLatin1String>

// Messages between the download plug-in and its worker over the relay, as variant maps keyed by
// "type". updater → worker: job, stop. worker → updater: state, progress, finish.
namespace FetchProtocol {

// Bumped whenever a message changes, so an updater never drives a worker of another build.
inline constexpr QLatin1String version("2");
inline constexpr QLatin1String workerMarker("BulkFetchPlugin");

inline constexpr QLatin1String type("type");
inline constexpr QLatin1String job("job");
inline constexpr QLatin1String stop("stop");
inline constexpr QLatin1String state("state");
inline constexpr QLatin1String progress("progress");
inline constexpr QLatin1String finish("finish");

inline constexpr QLatin1String url("url");
inline constexpr QLatin1String filePath("filePath");
inline constexpr QLatin1String size("size");
inline constexpr QLatin1String retries("retries");
inline constexpr QLatin1String validator("validator");
inline constexpr QLatin1String total("total");
inline constexpr QLatin1String received("received");
inline constexpr QLatin1String speed("speed");
inline constexpr QLatin1String errors("errors");
// Why the worker tries again, in a state message sent for a retry.
inline constexpr QLatin1String reason("reason");

// Keys of the error table handed to sigFinish.
inline constexpr QLatin1String errorString("errorString");
inline constexpr QLatin1String httpStatus("httpStatus");
inline constexpr QLatin1String bytesReceived("bytesReceived");

} // namespace FetchProtocol
