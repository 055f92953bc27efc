/* The process's URL session: the trusted certificates parsed once into one OpenSSL store that every
 * TLS connection takes, a libcurl share of TLS sessions and DNS answers, and a stack of idle easy
 * handles, each with the multi handle that drives it and keeps its connections. A fetch drives its
 * own transfer on its thread, polling often enough to notice a pause or stop at once. */
#include "library/url_session.h"

#include "runtime/log.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

// The runtime's flag, set before a pause or stop waits for the events in flight; absent (null) in a
// process without the runtime.
extern "C" std::atomic<bool> isPaused __attribute__((weak));

namespace zel::url
{
struct Handles
{
	CURL *easy = nullptr;
	CURLM *multi = nullptr;

	~Handles()
	{
		if (multi)
			curl_multi_cleanup(multi);
		if (easy)
			curl_easy_cleanup(easy);
	}
};

namespace
{
// Generous bounds, so that a server that stops answering frees its worker thread instead of holding
// it for good.
const long connectTimeoutSeconds = 30;
const long lowSpeedBytesPerSecond = 1;
const long lowSpeedSeconds = 30;
// How long a transfer waits on its sockets before it looks at the pause flag again.
const int pollMilliseconds = 50;
// Idle handles kept, each with its connections: more than the fetches that run at once.
const size_t idleHandlesKept = 8;

bool isGivingUp()
{
	return &isPaused && isPaused.load(std::memory_order_relaxed);
}

int giveUpWhenPaused(void *, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
	return isGivingUp();
}

// Where libcurl of this system finds the system's roots: its bundle file and its hashed folder.
struct SystemRoots
{
	std::string bundle, folder;
};

SystemRoots systemRoots()
{
	SystemRoots roots;
	CURL *curl = curl_easy_init();
	if (!curl)
		return roots;
	char *path = nullptr;
	if (curl_easy_getinfo(curl, CURLINFO_CAINFO, &path) == CURLE_OK && path)
		roots.bundle = path;
	path = nullptr;
	if (curl_easy_getinfo(curl, CURLINFO_CAPATH, &path) == CURLE_OK && path)
		roots.folder = path;
	curl_easy_cleanup(curl);
	return roots;
}

// The system's roots and the extra bundle, with the flags libcurl sets on the store it would have
// made from them itself.
X509_STORE *loadTrustedCertificates(const std::string &extraBundle)
{
	X509_STORE *store = X509_STORE_new();
	if (!store)
		return nullptr;
	const SystemRoots roots = systemRoots();
	if (!roots.bundle.empty())
		X509_STORE_load_file(store, roots.bundle.c_str());
	if (!roots.folder.empty())
		X509_STORE_load_path(store, roots.folder.c_str());
	if (!extraBundle.empty() && !X509_STORE_load_file(store, extraBundle.c_str()))
		ZEL_LOG("Warning: Couldn't read the certificate bundle '%s'.", extraBundle.c_str());
	X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
	return store;
}

CURLcode useTrustedCertificates(CURL *, void *sslContext, void *store)
{
	SSL_CTX_set1_cert_store(static_cast<SSL_CTX *>(sslContext), static_cast<X509_STORE *>(store));
	return CURLE_OK;
}
} // namespace

class Session
{
public:
	explicit Session(const std::string &extraBundle)
		: extraBundle_(extraBundle), store_(loadTrustedCertificates(extraBundle)), share_(curl_share_init())
	{
		if (!share_)
			return;
		curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, lock);
		curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, unlock);
		curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
		curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
		curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
	}

	// The idle handles go first: they use the share.
	~Session()
	{
		idle_.clear();
		if (share_)
			curl_share_cleanup(share_);
		X509_STORE_free(store_);
	}

	Session(const Session &) = delete;
	Session &operator=(const Session &) = delete;

	const std::string &extraBundle() const { return extraBundle_; }

	std::unique_ptr<Handles> take()
	{
		{
			std::lock_guard<std::mutex> hold(idleLock_);
			if (!idle_.empty())
			{
				std::unique_ptr<Handles> handles = std::move(idle_.back());
				idle_.pop_back();
				return handles;
			}
		}
		return make();
	}

	void giveBack(std::unique_ptr<Handles> handles)
	{
		std::lock_guard<std::mutex> hold(idleLock_);
		if (idle_.size() < idleHandlesKept)
			idle_.push_back(std::move(handles));
	}

private:
	// The options every fetch has; only the URL and the receiver change between fetches.
	std::unique_ptr<Handles> make()
	{
		auto handles = std::make_unique<Handles>();
		handles->easy = curl_easy_init();
		handles->multi = curl_multi_init();
		if (!handles->easy || !handles->multi || !store_ || !share_)
			return nullptr;
		CURL *curl = handles->easy;
		curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
		curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
		// Only these schemes, and redirects only to the network: a page cannot send us to a local file.
		curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
		curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
		curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
		curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
		// The session's store replaces what libcurl would parse from these for every connection.
		curl_easy_setopt(curl, CURLOPT_CAINFO, static_cast<char *>(nullptr));
		curl_easy_setopt(curl, CURLOPT_CAPATH, static_cast<char *>(nullptr));
		curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, useTrustedCertificates);
		curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, store_);
		curl_easy_setopt(curl, CURLOPT_SHARE, share_);
		curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
		curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, lowSpeedBytesPerSecond);
		curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, lowSpeedSeconds);
		curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, maximumResponseBytes);
		curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
		curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, giveUpWhenPaused);
		return handles;
	}

	static void lock(CURL *, curl_lock_data data, curl_lock_access, void *session)
	{
		static_cast<Session *>(session)->lockFor(data).lock();
	}
	static void unlock(CURL *, curl_lock_data data, void *session)
	{
		static_cast<Session *>(session)->lockFor(data).unlock();
	}
	std::mutex &lockFor(curl_lock_data data) { return shareLocks_[data < CURL_LOCK_DATA_LAST ? data : 0]; }

	const std::string extraBundle_;
	X509_STORE *const store_;
	CURLSH *const share_;
	std::mutex shareLocks_[CURL_LOCK_DATA_LAST];
	std::mutex idleLock_;
	std::vector<std::unique_ptr<Handles>> idle_;
};

namespace
{
// The session for ZEL_CA_BUNDLE's value; kept for the life of the process (fetches on threads that
// outlive main may still hold it).
std::shared_ptr<Session> currentSession()
{
	static std::mutex lock;
	static auto *current = new std::shared_ptr<Session>;
	const char *extra = getenv("ZEL_CA_BUNDLE");
	const std::string extraBundle = extra ? extra : "";
	std::lock_guard<std::mutex> hold(lock);
	if (!*current || (*current)->extraBundle() != extraBundle)
		*current = std::make_shared<Session>(extraBundle);
	return *current;
}
} // namespace

Transfer::Transfer() : session_(currentSession()), handles_(session_->take()) {}

Transfer::~Transfer()
{
	if (handles_)
		session_->giveBack(std::move(handles_));
}

Transfer::operator bool() const
{
	return bool(handles_);
}

CURLcode Transfer::perform(const char *url, curl_write_callback write, void *context)
{
	CURL *curl = handles_->easy;
	CURLM *multi = handles_->multi;
	curl_easy_setopt(curl, CURLOPT_URL, url);
	curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write);
	curl_easy_setopt(curl, CURLOPT_WRITEDATA, context);
	if (curl_multi_add_handle(multi, curl) != CURLM_OK)
		return CURLE_OUT_OF_MEMORY;
	CURLcode code = CURLE_OK;
	for (;;)
	{
		int running = 0;
		if (curl_multi_perform(multi, &running) != CURLM_OK)
		{
			code = CURLE_OUT_OF_MEMORY;
			break;
		}
		if (!running)
		{
			int left = 0;
			CURLMsg *message = curl_multi_info_read(multi, &left);
			code = message && message->msg == CURLMSG_DONE ? message->data.result : CURLE_RECV_ERROR;
			break;
		}
		if (curl_multi_poll(multi, nullptr, 0, pollMilliseconds, nullptr) != CURLM_OK)
		{
			code = CURLE_OUT_OF_MEMORY;
			break;
		}
	}
	curl_multi_remove_handle(multi, curl);
	return code;
}
} // namespace zel::url
