/* What URL fetches share within the process: the trusted certificates, parsed once (the system's
 * roots plus the bundle named by ZEL_CA_BUNDLE), libcurl's TLS sessions and DNS answers, and idle
 * easy handles that keep their connections alive for the next fetch. A change of ZEL_CA_BUNDLE
 * starts a new session, so nothing verified against other roots is reused. */
#ifndef ZEL_LIBRARY_URL_SESSION_H
#define ZEL_LIBRARY_URL_SESSION_H

#include <curl/curl.h>

#include <memory>

namespace zel::url
{
// The most a fetch reads, with or without a Content-Length: far above any feed or photo, and far
// below what would endanger the process.
constexpr curl_off_t maximumResponseBytes = curl_off_t(64) << 20;

class Session;
struct Handles;

// One fetch's handle, taken from the session's idle ones or made, and given back when destroyed.
// It speaks http, https and file, follows redirects to http and https only, always verifies TLS
// peers, and has the connect and stall time-outs and the size bound set.
class Transfer
{
public:
	Transfer();
	~Transfer();
	Transfer(const Transfer &) = delete;
	Transfer &operator=(const Transfer &) = delete;
	explicit operator bool() const;

	// Runs the transfer of url on this thread, handing what arrives to write(context), until it
	// ends. CURLE_ABORTED_BY_CALLBACK: given up because the composition pauses or stops.
	CURLcode perform(const char *url, curl_write_callback write, void *context);

private:
	std::shared_ptr<Session> session_;
	std::unique_ptr<Handles> handles_;
};
} // namespace zel::url

#endif
