#pragma once

namespace qw {

// The HTTP statuses the page server answers with.
constexpr int kHttpOk = 200;
constexpr int kHttpSeeOther = 303;
constexpr int kHttpBadRequest = 400;
constexpr int kHttpForbidden = 403;
constexpr int kHttpNotFound = 404;
constexpr int kHttpLengthRequired = 411;
constexpr int kHttpPayloadTooLarge = 413;
constexpr int kHttpUnsupportedMediaType = 415;

}  // namespace qw
