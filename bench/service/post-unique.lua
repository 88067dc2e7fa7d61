-- wrk script: POST the JSON object in the BODY environment variable with a field "nonce"
-- that differs on every request, so no request is answered with a kept reply: what an
-- action costs when it runs.
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
local base = os.getenv("BODY") or "{}"
local open = base:sub(1, -2)
local sep = base:match("^%s*{%s*}%s*$") and "" or ","
local n = 0
request = function()
  n = n + 1
  return wrk.format(nil, nil, nil, open .. sep .. '"nonce":' .. n .. "}")
end
