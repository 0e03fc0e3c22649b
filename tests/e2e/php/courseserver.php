<?php
// A course server for PHP's own web server, as schools run it:
//   MARU_PHP_DATA=DIR php -S 127.0.0.1:PORT courseserver.php
// It takes the pupil's save (flag S002 at .../clientif) and answers it the way the course
// server does: "200", a separator, the message, byte 0x03 and the next lecture key, in code
// page 949. PHP's server ends every reply by closing the connection, without a length.
//
// DIR holds, per pupil NUMBER: NUMBER.password, NUMBER.key (the lecture key the next save
// must carry) and, for each accepted save n, NUMBER.answer.n (the packet) and NUMBER.title.n.

$data = getenv('MARU_PHP_DATA');
$path = parse_url($_SERVER['REQUEST_URI'], PHP_URL_PATH);
header('Content-Type: text/plain');

function reply($text)
{
    echo iconv('UTF-8', 'CP949', $text);
    exit;
}

if ($path === '/health') {
    echo 'ok';
    exit;
}
if ($_SERVER['REQUEST_METHOD'] !== 'POST' || !preg_match('#/clientif$#', $path)) {
    http_response_code(404);
    exit;
}
if (($_POST['flag'] ?? '') !== 'S002') {
    reply('400 알 수 없는 요청입니다.');
}
$number = $_POST['student_no'] ?? '';
if (!preg_match('/^[0-9A-Za-z_-]{1,32}$/', $number)) {
    reply('401 학번 또는 비밀번호가 올바르지 않습니다.');
}
$passwordFile = "$data/$number.password";
if (!is_file($passwordFile) || file_get_contents($passwordFile) !== ($_POST['password'] ?? '')) {
    reply('401 학번 또는 비밀번호가 올바르지 않습니다.');
}
$file = $_FILES['file'] ?? null;
if (!$file || $file['error'] !== UPLOAD_ERR_OK) {
    reply('400 답안이 없습니다.');
}
// The program's form carries one CR LF more before its closing boundary.
$packet = file_get_contents($file['tmp_name']);
if (substr($packet, -2) === "\r\n") {
    $packet = substr($packet, 0, -2);
}

// A key serves exactly one save: it is checked and replaced under one lock with the store.
$keys = fopen("$data/$number.key", 'c+');
flock($keys, LOCK_EX);
$key = stream_get_contents($keys);
if ($key !== ($_POST['lecturekey'] ?? '')) {
    flock($keys, LOCK_UN);
    reply('403 강의 정보가 맞지 않습니다. 다시 접속해 주세요.');
}
$n = count(glob("$data/$number.answer.*")) + 1;
file_put_contents("$data/$number.answer.$n", $packet);
file_put_contents("$data/$number.title.$n", $_POST['title'] ?? '');
$next = 'LK' . strtoupper(bin2hex(random_bytes(12)));
ftruncate($keys, 0);
rewind($keys);
fwrite($keys, $next);
fflush($keys);
flock($keys, LOCK_UN);
reply("200 저장되었습니다.\x03" . $next);
