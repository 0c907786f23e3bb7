#include "kalvero/web/HttpServer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvero::web {

namespace {

using Clock = std::chrono::steady_clock;

// %XX decoded; '+' is a blank only in a query or a form, not in the path.
std::string Decode(std::string_view s, bool plusIsBlank)
{
    auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+' && plusIsBlank) {
            out.push_back(' ');
        } else if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) && hex(s[i + 2])) {
            out.push_back(static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

std::string CookieValue(std::string_view header, std::string_view name)
{
    size_t pos = 0;
    while (pos < header.size()) {
        size_t end = header.find(';', pos);
        if (end == std::string_view::npos)
            end = header.size();
        std::string_view item = header.substr(pos, end - pos);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        if (item.size() > name.size() && item.substr(0, name.size()) == name && item[name.size()] == '=')
            return std::string(item.substr(name.size() + 1));
        pos = end + 1;
    }
    return {};
}

std::string AddressText(const sockaddr* a)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (a && a->sa_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
    else if (a && a->sa_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, text, sizeof text);
    return text;
}

std::string Header(MHD_Connection* c, const char* name)
{
    const char* v = MHD_lookup_connection_value(c, MHD_HEADER_KIND, name);
    return v ? v : "";
}

// The Content-Length a request declares; 0 when none (the library refuses a malformed one).
uint64_t DeclaredLength(std::string_view text)
{
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    return std::stoull(std::string(text));
}

// Whether every Content-Length of the request gives the same length. Two that differ leave
// the body's end in doubt, the way requests are smuggled past a proxy; the same one repeated
// may be taken (RFC 9110, 8.6).
bool OneLength(MHD_Connection* c)
{
    struct Lengths {
        const char* first = nullptr;
        bool same = true;
    } lengths;
    MHD_get_connection_values(
        c, MHD_HEADER_KIND,
        [](void* cls, MHD_ValueKind, const char* key, const char* value) {
            auto* l = static_cast<Lengths*>(cls);
            if (key && value && ::strcasecmp(key, MHD_HTTP_HEADER_CONTENT_LENGTH) == 0) {
                if (!l->first)
                    l->first = value;
                else if (std::strcmp(l->first, value) != 0)
                    l->same = false;
            }
            return MHD_YES;
        },
        &lengths);
    return lengths.same;
}

MHD_Response* TextResponse(const std::string& text, const char* type)
{
    MHD_Response* r =
        MHD_create_response_from_buffer(text.size(), const_cast<char*>(text.data()), MHD_RESPMEM_MUST_COPY);
    if (r) {
        MHD_add_response_header(r, MHD_HTTP_HEADER_SERVER, "Tamsor Kalvero");
        if (type)
            MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    }
    return r;
}

// The handler's answer as the HTTP layer sends it; throws when its file cannot be opened.
MHD_Response* BuildResponse(const TWebResponse& out)
{
    MHD_Response* r = nullptr;
    if (!out.file.empty()) {
        const int fd = ::open(out.file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st{};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            if (fd >= 0)
                ::close(fd);
            throw std::runtime_error("Cannot open file " + out.file.string());
        }
        // Takes the descriptor over.
        r = MHD_create_response_from_fd(static_cast<uint64_t>(st.st_size), fd);
        if (!r)
            ::close(fd);
    } else {
        r = MHD_create_response_from_buffer(out.body.size(), const_cast<char*>(out.body.data()),
                                            MHD_RESPMEM_MUST_COPY);
    }
    if (!r)
        throw std::runtime_error("Out of memory");
    MHD_add_response_header(r, MHD_HTTP_HEADER_SERVER, "Tamsor Kalvero");
    if (!out.location.empty())
        MHD_add_response_header(r, MHD_HTTP_HEADER_LOCATION, out.location.c_str());
    if (!out.cacheControl.empty())
        MHD_add_response_header(r, MHD_HTTP_HEADER_CACHE_CONTROL, out.cacheControl.c_str());
    if (!out.setSessionId.empty())
        MHD_add_response_header(r, MHD_HTTP_HEADER_SET_COOKIE,
                                (std::string(THttpServer::kCookie) + "=" + out.setSessionId +
                                 "; Path=/; HttpOnly; SameSite=Strict")
                                    .c_str());
    else if (out.clearSession)
        MHD_add_response_header(
            r, MHD_HTTP_HEADER_SET_COOKIE,
            (std::string(THttpServer::kCookie) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict").c_str());
    if (out.close)
        MHD_add_response_header(r, MHD_HTTP_HEADER_CONNECTION, "close");
    // A refused image has neither body nor type.
    if (!out.file.empty() || !out.body.empty() || out.status != 403)
        MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE,
                                out.contentType.empty() ? "text/html; charset=ISO-8859-1" : out.contentType.c_str());
    return r;
}

// One connection, for the whole-request deadline.
struct Conn {
    int fd = -1;
    Clock::time_point deadline = Clock::time_point::max();
    bool cut = false;
};

// One request, from its request line to the end of its answer.
struct Request {
    std::string uri; // as received, query included
    std::string body;
    bool started = false;
    bool submitted = false;
    // Set under the run's lock by a worker or by the stop.
    bool ready = false;
    bool abandoned = false;
    MHD_Response* answer = nullptr;
    unsigned status = 0;
};

Conn* ConnOf(MHD_Connection* c)
{
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<Conn*>(info->socket_context) : nullptr;
}

} // namespace

std::vector<std::string> FormLines(std::string_view encoded)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos <= encoded.size() && !encoded.empty()) {
        size_t end = encoded.find('&', pos);
        if (end == std::string_view::npos)
            end = encoded.size();
        const std::string_view field = encoded.substr(pos, end - pos);
        if (!field.empty()) {
            const size_t eq = field.find('=');
            lines.push_back(eq == std::string_view::npos
                                ? Decode(field, true)
                                : Decode(field.substr(0, eq), true) + "=" + Decode(field.substr(eq + 1), true));
        }
        pos = end + 1;
    }
    return lines;
}

struct THttpServer::Job {
    std::shared_ptr<Run> run;
    MHD_Connection* connection = nullptr;
    TWebRequest request;
};

// The threads that run the handler. They outlive a stop, so that a restart never has more
// than kWorkers handler calls at once; a job of a stopped run is dropped. Password checks wait
// in a queue of their own and take at most kCheckWorkers workers, ahead of other jobs.
struct THttpServer::Workers {
    Workers(Handler h, Classifier c) : handler(std::move(h)), checksPassword(std::move(c))
    {
        for (int i = 0; i < kWorkers; ++i)
            threads.emplace_back([this] { Loop(); });
    }
    ~Workers()
    {
        {
            std::lock_guard g(lock);
            quit = true;
        }
        wake.notify_all();
        for (auto& t : threads)
            t.join();
    }
    void Submit(Job job)
    {
        bool check = false;
        if (checksPassword) {
            try {
                check = checksPassword(job.request);
            } catch (...) {
            }
        }
        {
            std::lock_guard g(lock);
            // One waiting place per address: a flood of logins from one client must not fill
            // the queue and so turn away another client's login unchecked.
            if (check)
                check = std::none_of(checks.begin(), checks.end(),
                                     [&](const Job& waiting) { return waiting.request.remote == job.request.remote; });
            if (check && checks.size() < kMaxWaitingChecks) {
                checks.push_back(std::move(job));
            } else {
                // A password is checked only on the checks' worker: a login that got no place
                // there (its address had to wait, or the queue was full) is refused unchecked
                // whenever a worker takes it, even after its address's delay has passed.
                job.request.checkAllowed = !checksPassword;
                jobs.push_back(std::move(job));
            }
        }
        wake.notify_one();
    }
    void Loop();
    void Serve(Job& job);

    Handler handler;
    Classifier checksPassword;
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::deque<Job> checks;
    int checking = 0;
    bool quit = false;
    std::vector<std::thread> threads;
};

// One start of the server: the daemon and what its callbacks share with the workers.
struct THttpServer::Run : std::enable_shared_from_this<Run> {
    explicit Run(Workers& w) : workers(w) {}

    void Finish(MHD_Connection* c, MHD_Response* answer, unsigned status);
    void Watch();
    MHD_Result Submit(MHD_Connection* c, Request& req);

    static void* UriLog(void* cls, const char* uri, MHD_Connection* c);
    static void Notify(void* cls, MHD_Connection* c, void** socketContext, MHD_ConnectionNotificationCode code);
    static void Completed(void* cls, MHD_Connection* c, void** requestContext, MHD_RequestTerminationCode);
    static MHD_Result Access(void* cls, MHD_Connection* c, const char* url, const char* method, const char* version,
                             const char* data, size_t* size, void** requestContext);

    Workers& workers;
    MHD_Daemon* daemon = nullptr;
    std::atomic<bool> stopped{false};
    // Orders every suspend and resume before the daemon's stop, which frees a suspended
    // connection. Held only around those calls, which the polling thread makes outside the
    // library's own locks.
    std::mutex gate;
    // What follows. The polling thread's callbacks take it, and nothing of the HTTP library is
    // called under it.
    mutable std::mutex lock;
    std::unordered_map<MHD_Connection*, Request*> waiting; // suspended for the handler
    std::set<Conn*> conns;
    std::condition_variable tick;
    bool ending = false;
    std::thread watchdog;
};

void THttpServer::Workers::Loop()
{
    std::unique_lock g(lock);
    while (!quit) {
        Job job;
        const bool check = !checks.empty() && checking < kCheckWorkers;
        if (check) {
            job = std::move(checks.front());
            checks.pop_front();
            ++checking;
        } else if (!jobs.empty()) {
            job = std::move(jobs.front());
            jobs.pop_front();
        } else {
            wake.wait(g);
            continue;
        }
        g.unlock();
        Serve(job);
        job = Job{};
        g.lock();
        if (check)
            --checking;
    }
}

void THttpServer::Workers::Serve(Job& job)
{
    if (job.run->stopped)
        return;
    MHD_Response* answer = nullptr;
    unsigned status = 500;
    std::string error;
    // An error of the handler is answered with its message, as the HTTP layer always did.
    try {
        const TWebResponse out = handler(job.request);
        answer = BuildResponse(out);
        status = static_cast<unsigned>(out.status);
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "Internal error";
    }
    if (!answer)
        answer = TextResponse(error, "text/plain; charset=utf-8");
    job.run->Finish(job.connection, answer, status);
}

void THttpServer::Run::Finish(MHD_Connection* c, MHD_Response* answer, unsigned status)
{
    std::lock_guard g(gate);
    Request* req = nullptr;
    if (!stopped) {
        std::lock_guard l(lock);
        if (const auto it = waiting.find(c); it != waiting.end()) {
            req = it->second;
            waiting.erase(it);
            req->answer = answer;
            req->status = status;
            req->ready = true;
        }
    }
    if (!req) {
        if (answer)
            MHD_destroy_response(answer);
        return;
    }
    MHD_resume_connection(c);
}

void THttpServer::Run::Watch()
{
    std::unique_lock g(lock);
    while (!ending) {
        tick.wait_for(g, std::chrono::milliseconds(200));
        const auto now = Clock::now();
        // The descriptor is still open: the library closes it only after its close notice,
        // which waits for this lock.
        for (Conn* c : conns)
            if (!c->cut && now >= c->deadline) {
                ::shutdown(c->fd, SHUT_RDWR);
                c->cut = true;
            }
    }
}

void* THttpServer::Run::UriLog(void*, const char* uri, MHD_Connection*)
{
    auto* req = new Request;
    req->uri = uri ? uri : "";
    return req;
}

void THttpServer::Run::Notify(void* cls, MHD_Connection* c, void** socketContext,
                              MHD_ConnectionNotificationCode code)
{
    auto* run = static_cast<Run*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
        auto* conn = new Conn;
        conn->fd = info ? info->connect_fd : -1;
        conn->deadline = Clock::now() + std::chrono::seconds(kRequestSeconds);
        *socketContext = conn;
        std::lock_guard g(run->lock);
        run->conns.insert(conn);
    } else if (auto* conn = static_cast<Conn*>(*socketContext)) {
        {
            std::lock_guard g(run->lock);
            run->conns.erase(conn);
        }
        delete conn;
        *socketContext = nullptr;
    }
}

void THttpServer::Run::Completed(void* cls, MHD_Connection* c, void** requestContext, MHD_RequestTerminationCode)
{
    auto* run = static_cast<Run*>(cls);
    auto* req = static_cast<Request*>(*requestContext);
    *requestContext = nullptr;
    Conn* conn = ConnOf(c);
    std::lock_guard g(run->lock);
    if (req) {
        if (const auto it = run->waiting.find(c); it != run->waiting.end() && it->second == req)
            run->waiting.erase(it);
        if (req->answer)
            MHD_destroy_response(req->answer);
        delete req;
    }
    // The next request on this connection has the same time to arrive.
    if (conn)
        conn->deadline = Clock::now() + std::chrono::seconds(kRequestSeconds);
}

MHD_Result THttpServer::Run::Access(void* cls, MHD_Connection* c, const char*, const char* method, const char*,
                                    const char* data, size_t* size, void** requestContext)
{
    auto* run = static_cast<Run*>(cls);
    auto* req = static_cast<Request*>(*requestContext);
    if (!req)
        return MHD_NO;
    auto refuse = [c](unsigned status) {
        MHD_Response* r = TextResponse("", nullptr);
        if (!r)
            return MHD_NO;
        // Whatever of the request follows is not read.
        MHD_add_response_header(r, MHD_HTTP_HEADER_CONNECTION, "close");
        const MHD_Result rc = MHD_queue_response(c, status, r);
        MHD_destroy_response(r);
        return rc;
    };
    if (req->submitted) {
        MHD_Response* answer = nullptr;
        unsigned status = 0;
        {
            std::lock_guard g(run->lock);
            if (req->abandoned || !req->ready)
                return MHD_NO;
            answer = req->answer;
            status = req->status;
            req->answer = nullptr;
        }
        if (!answer)
            return MHD_NO;
        const MHD_Result rc = MHD_queue_response(c, status, answer);
        MHD_destroy_response(answer);
        return rc;
    }
    if (!req->started) {
        req->started = true;
        const std::string_view m = method ? method : "";
        if (m != MHD_HTTP_METHOD_GET && m != MHD_HTTP_METHOD_HEAD && m != MHD_HTTP_METHOD_POST)
            return refuse(MHD_HTTP_METHOD_NOT_ALLOWED);
        // The header bytes are bounded by the connection's memory; their count is not.
        if (MHD_get_connection_values(c, MHD_HEADER_KIND, nullptr, nullptr) > static_cast<int>(kMaxHeaders))
            return refuse(MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE);
        if (!OneLength(c))
            return refuse(MHD_HTTP_BAD_REQUEST);
        if (DeclaredLength(Header(c, MHD_HTTP_HEADER_CONTENT_LENGTH)) > kMaxBody)
            return refuse(MHD_HTTP_CONTENT_TOO_LARGE);
        return MHD_YES;
    }
    if (*size) {
        // A body without a length that grows too large: no answer can be given before its
        // end, so the connection is closed.
        if (req->body.size() + *size > kMaxBody)
            return MHD_NO;
        req->body.append(data, *size);
        *size = 0;
        return MHD_YES;
    }
    return run->Submit(c, *req);
}

MHD_Result THttpServer::Run::Submit(MHD_Connection* c, Request& req)
{
    Job job;
    job.connection = c;
    TWebRequest& r = job.request;
    const size_t q = req.uri.find('?');
    r.document = Decode(std::string_view(req.uri).substr(0, q), false);
    if (q != std::string::npos)
        r.parameters = FormLines(std::string_view(req.uri).substr(q + 1));
    if (Header(c, MHD_HTTP_HEADER_CONTENT_TYPE).rfind("application/x-www-form-urlencoded", 0) == 0) {
        for (std::string& line : FormLines(req.body))
            r.parameters.push_back(std::move(line));
    } else if (!req.body.empty()) {
        r.rawBody = std::move(req.body);
    }
    req.body.clear();
    r.sessionId = CookieValue(Header(c, MHD_HTTP_HEADER_COOKIE), kCookie);
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    r.remote = AddressText(info ? info->client_addr : nullptr);
    Conn* conn = ConnOf(c);
    {
        // Suspended and listed at once for the stop, which resumes every listed connection
        // before the daemon ends; and before a worker can resume it.
        std::lock_guard g(gate);
        if (stopped)
            return MHD_NO;
        {
            std::lock_guard l(lock);
            // Whole: no deadline while the handler works on it.
            if (conn)
                conn->deadline = Clock::time_point::max();
            waiting[c] = &req;
        }
        req.submitted = true;
        MHD_suspend_connection(c);
    }
    job.run = shared_from_this();
    workers.Submit(std::move(job));
    return MHD_YES;
}

THttpServer::THttpServer(Handler handler, Classifier checksPassword)
    : workers_(std::make_unique<Workers>(std::move(handler), std::move(checksPassword)))
{
}

THttpServer::~THttpServer()
{
    Stop();
    for (std::thread& t : reapers_)
        t.join();
    workers_.reset();
}

bool THttpServer::Start(uint16_t port, std::string* error)
{
    Stop();
    // A daemon stopped before has long ended by now, or ends in a moment: it waits on nothing.
    for (std::thread& t : reapers_)
        t.join();
    reapers_.clear();
    auto fail = [&](const std::string& why) {
        if (error)
            *error = "Cannot listen on port " + std::to_string(port) + ": " + why;
        return false;
    };
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return fail(std::strerror(errno));
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, kListenBacklog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        const std::string why = std::strerror(errno);
        ::close(fd);
        return fail(why);
    }
    auto run = std::make_shared<Run>(*workers_);
    run->daemon = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr, &Run::Access,
        run.get(), MHD_OPTION_LISTEN_SOCKET, static_cast<MHD_socket>(fd), MHD_OPTION_CONNECTION_LIMIT,
        static_cast<unsigned>(kMaxConnections), MHD_OPTION_PER_IP_CONNECTION_LIMIT,
        static_cast<unsigned>(kMaxPerAddress), MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(kRequestSeconds),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<size_t>(kHeaderMemory), MHD_OPTION_URI_LOG_CALLBACK,
        &Run::UriLog, run.get(), MHD_OPTION_NOTIFY_COMPLETED, &Run::Completed, run.get(),
        MHD_OPTION_NOTIFY_CONNECTION, &Run::Notify, run.get(), MHD_OPTION_END);
    if (!run->daemon) {
        ::close(fd);
        return fail("the HTTP layer did not start");
    }
    run->watchdog = std::thread([r = run.get()] { r->Watch(); });
    port_ = ntohs(a.sin_port);
    run_ = std::move(run);
    return true;
}

void THttpServer::Stop()
{
    if (!run_)
        return;
    const std::shared_ptr<Run> run = std::move(run_);
    {
        // Every suspended connection is resumed before the daemon stops (which frees them),
        // and no worker resumes one after.
        std::lock_guard g(run->gate);
        run->stopped = true;
        std::vector<MHD_Connection*> resume;
        {
            std::lock_guard l(run->lock);
            for (auto& [c, req] : run->waiting) {
                req->abandoned = true;
                resume.push_back(c);
            }
            run->waiting.clear();
        }
        for (MHD_Connection* c : resume)
            MHD_resume_connection(c);
    }
    // No new connection from here on, and the port is free for a new start: the listening
    // socket leaves the polling and stops listening, though the library may still hold it.
    const MHD_socket listening = MHD_quiesce_daemon(run->daemon);
    if (listening != MHD_INVALID_SOCKET)
        ::shutdown(listening, SHUT_RDWR);
    // Closing every connection sends nothing and waits for no client, but it waits for the
    // polling thread, which a busy machine may not run at once.
    reapers_.emplace_back([run, listening] {
        MHD_stop_daemon(run->daemon);
        if (listening != MHD_INVALID_SOCKET)
            ::close(listening);
        {
            std::lock_guard l(run->lock);
            run->ending = true;
        }
        run->tick.notify_all();
        run->watchdog.join();
    });
}

size_t THttpServer::Connections() const
{
    if (!run_)
        return 0;
    std::lock_guard g(run_->lock);
    return run_->conns.size();
}

} // namespace kalvero::web
