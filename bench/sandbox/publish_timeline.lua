-- The publish/timeline mix for wrk: one publish for every three timeline
-- reads, on kept-alive connections. The access token is the script's argument.
local token = "x"
local counter = 0

function init(args)
  token = args[1] or token
end

function request()
  counter = counter + 1
  if counter % 4 == 1 then
    return wrk.format("POST", "/2/t/add.json?access_token=" .. token,
      { ["Content-Type"] = "application/x-www-form-urlencoded" }, "status=load " .. counter)
  end
  return wrk.format("GET", "/2/t/home_timeline.json?access_token=" .. token .. "&count=20")
end
