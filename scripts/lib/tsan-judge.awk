# Judges ThreadSanitizer's reports for scripts/tsan. The first file is the suppression list, the
# others are the reports (log_path files). Every stack of a report that says where something
# happened (not where memory, a mutex or a thread was made) is followed from its top past the
# sanitizer's own frames and past header and library code built into the test program (the
# standard library's and Qt's inline functions, GoogleTest) to the first frame that decides it:
# a frame of our sources, or a frame of a shared library we do not own. A report with any stack
# decided by our code fails; so does one with a stack that nothing decides, or a library stack no
# suppression line of its kind names. Run with -v root=<source folder>/.

function trim(text) {
    gsub(/^[ \t]+|[ \t]+$/, "", text)
    return text
}

# The suppression kind of a report's headline, as ThreadSanitizer's own suppressions name it.
function kindOf(headline) {
    if (headline ~ /data race|heap-use-after-free/) return "race"
    if (headline ~ /thread leak/) return "thread"
    if (headline ~ /lock-order-inversion/) return "deadlock"
    if (headline ~ /signal/) return "signal"
    if (headline ~ /mutex/) return "mutex"
    return "other"
}

function startReport(headline) {
    inReport = 1
    reportText = ""
    reportKind = kindOf(headline)
    ours = 0
    undecided = 0
    unnamed = 0
    stackCount = 0
    matchedLines = ""
    deciding = 0
}

function endStack() {
    if (deciding && !decided)
        undecided = 1
    deciding = 0
}

function startStack(header) {
    endStack()
    # A thread leak's only stack is where the thread was made, and that is what decides it.
    if (header !~ /:$/ || header ~ /^  Location is/ || header ~ /^  Mutex .* created at:$/)
        return
    if (header ~ /created by .* at:$/ && reportKind != "thread")
        return
    deciding = 1
    decided = 0
    stackCount++
}

function frame(line,    rest, module, file, function_, library, at, i) {
    if (!deciding || decided)
        return
    if (!match(line, /\(([^() ]+)\+0x[0-9a-f]+\)/))
        return
    module = substr(line, RSTART + 1, RLENGTH - 2)
    sub(/\+0x[0-9a-f]+$/, "", module)
    rest = substr(line, 1, RSTART - 1)
    sub(/^ *#[0-9]+ /, "", rest)
    rest = trim(rest)
    at = 0
    for (i = length(rest); i > 0; i--)
        if (substr(rest, i, 1) == " ") { at = i; break }
    file = at ? substr(rest, at + 1) : "<null>"
    function_ = at ? substr(rest, 1, at - 1) : rest
    library = module ~ /\.so(\.|$)/
    # The sanitizer's runtime is linked into the test program without line tables.
    if (!library && file == "<null>")
        return
    if (index(file, root) == 1 && index(file, root "build") != 1) {
        ours = 1
        decided = 1
        return
    }
    if (!library)
        return
    decided = 1
    for (i = 0; i < suppressionCount; i++)
        if (suppressionKind[i] == reportKind && \
            (index(function_, suppressionText[i]) || index(module, suppressionText[i]))) {
            matchedLines = matchedLines " " i
            return
        }
    unnamed = 1
}

function finishReport(    count, parts, i) {
    endStack()
    inReport = 0
    reports++
    if (ours || undecided || unnamed || stackCount == 0) {
        failed++
        print "ThreadSanitizer report" (ours ? " with a frame of ours" : " that no suppression names") ":"
        printf "%s", reportText
        return
    }
    tolerated++
    count = split(trim(matchedLines), parts, " ")
    for (i = 1; i <= count; i++)
        used[parts[i]]++
}

BEGIN { suppressionCount = 0; reports = 0; tolerated = 0; failed = 0 }

FNR == NR {
    line = $0
    sub(/#.*/, "", line)
    line = trim(line)
    if (line != "" && index(line, ":") > 1) {
        suppressionKind[suppressionCount] = substr(line, 1, index(line, ":") - 1)
        suppressionText[suppressionCount] = substr(line, index(line, ":") + 1)
        suppressionCount++
    }
    next
}

/^WARNING: ThreadSanitizer: / { startReport($0) }
inReport { reportText = reportText $0 "\n" }
inReport && /^  [^ ]/ { startStack($0) }
inReport && /^    #[0-9]+ / { frame($0) }
inReport && /^SUMMARY: ThreadSanitizer:/ { finishReport() }

END {
    if (inReport)
        finishReport()
    for (i = 0; i < suppressionCount; i++)
        if (used[i])
            printf "tolerated %d report(s) by %s:%s\n", used[i], suppressionKind[i], suppressionText[i]
    printf "ThreadSanitizer: %d report(s), %d tolerated, %d failed\n", reports, tolerated, failed
    exit failed > 0
}
