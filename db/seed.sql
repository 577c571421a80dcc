-- Rows a new database must have.
SET NAMES utf8mb4;

-- The built-in administrator. The password is the default administrator
-- password in its plain form; the first successful login replaces it with a
-- salted hash.
INSERT INTO userinfo (OID, USERID, USERPWD, NAME, DDNAME, OFFICEID, SOSOCK, ACCESSMOD,
  DUTY, READOK, WRITEOK, DELETEOK, HIDDENSHOW, MYDATA, SHARE,
  ISCID, ISLINKMERE, ISREC, ISRECREAD, ISRECDEL, WDATE, EDATE)
VALUES ('admin_oid', 'admin', 'quillmop', '관리자', '관리자', '', '', '0',
  'T', 'T', 'T', 'T', 'F', 'F', '11111111111111111111',
  'T', 'T', 'T', 'T', 'T', DATE_FORMAT(CURDATE(), '%Y-%m-%d'), DATE_FORMAT(CURDATE(), '%Y-%m-%d'));

-- The definition of the user-defined date field EXT2.
INSERT INTO addrinfo (OID, USERID, OFFICEID, FNAME, FDOC, FSIZE, FTYPE, FTITLE, ISTITLE,
  SORTNO, ISSHOW, SOSOCK, DDNAME, DDID)
VALUES ('060607:174734:000574', '', '', 'EXT2', '36)   사용자 지정항목 (날짜2)', 60, 'C', '...', 'T ',
  38, 'T ', '', '', '');
