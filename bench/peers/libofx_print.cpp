// The libofx side of the comparison: parses an OFX statement with libofx and writes one line per
// transaction (date, payee, amount, tab-separated) to standard output, then the number of
// transactions to standard error.
//
//   libofx_print STATEMENT.ofx > transactions.tsv
#include <libofx/libofx.h>

#include <cstdio>
#include <ctime>

// libofx's message switches (not in its public header); off, or it reports every element.
extern int ofx_PARSER_msg, ofx_DEBUG_msg, ofx_STATUS_msg, ofx_INFO_msg, ofx_WARNING_msg, ofx_ERROR_msg;

namespace {

long transactions = 0;

int printTransaction(const struct OfxTransactionData data, void*)
{
    ++transactions;
    char date[16] = "";
    if (data.date_posted_valid) {
        const time_t posted = data.date_posted;
        std::tm parts{};
        localtime_r(&posted, &parts);
        std::strftime(date, sizeof date, "%Y-%m-%d", &parts);
    }
    std::printf("%s\t%s\t%.2f\n", date, data.name_valid ? data.name : "",
                data.amount_valid ? data.amount : 0.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: libofx_print STATEMENT.ofx\n");
        return 2;
    }
    ofx_PARSER_msg = ofx_DEBUG_msg = ofx_STATUS_msg = ofx_INFO_msg = ofx_WARNING_msg = ofx_ERROR_msg = 0;
    LibofxContextPtr context = libofx_get_new_context();
    ofx_set_transaction_cb(context, printTransaction, nullptr);
    const int result = libofx_proc_file(context, argv[1], OFX);
    libofx_free_context(context);
    std::fflush(stdout);
    std::fprintf(stderr, "%ld transactions\n", transactions);
    return result == 0 && transactions > 0 ? 0 : 1;
}
